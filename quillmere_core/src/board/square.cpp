/*
 * Converts squares to and from two-character names and computes the straight-line distance between
 * two squares. Parsing reduces each character to a 0..7 index before combining them.
 */
#include "board/square.hpp"

#include <cmath>

namespace quillmere_core::board {

double euclidean_distance(Square a, Square b) {
    return std::sqrt(static_cast<double>(euclidean_distance_sq(a, b)));
}

std::string to_string(Square s) {
    // The braces build a string from two single characters: square 28 has file 4 and rank 3,
    // giving "e4".
    return {static_cast<char>('a' + file_of(s)), static_cast<char>('1' + rank_of(s))};
}

std::string debug_string(Square s) {
    return {static_cast<char>('A' + file_of(s)), static_cast<char>('1' + rank_of(s))};
}

util::Result<Square, ParseSquareError> parse_square(std::string_view text) {
    // Two bytes that are both ASCII are exactly the two-character texts that
    // can be squares; anything else fails either way.
    if (text.size() != 2) {
        return ParseSquareError{};
    }
    const char file = text[0];
    const char rank = text[1];
    unsigned file_index;
    if (file >= 'a' && file <= 'h') {
        file_index = static_cast<unsigned>(file - 'a');
    } else if (file >= 'A' && file <= 'H') {
        file_index = static_cast<unsigned>(file - 'A');
    } else {
        return ParseSquareError{};
    }
    if (rank < '1' || rank > '8') {
        return ParseSquareError{};
    }
    // make_square does no range check, so the tests above are what keep the index below 64. "H8"
    // gives 7 and 7, square 63.
    return make_square(file_index, static_cast<unsigned>(rank - '1'));
}

}  // namespace quillmere_core::board
