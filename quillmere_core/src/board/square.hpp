#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace quillmere_core::board {

// One of the 64 squares: index = rank * 8 + file, a1 = 0, h1 = 7, h8 = 63.
// Square n is bit n of a Bitboard.
// clang-format off
enum class Square : std::uint8_t {
    A1, B1, C1, D1, E1, F1, G1, H1,
    A2, B2, C2, D2, E2, F2, G2, H2,
    A3, B3, C3, D3, E3, F3, G3, H3,
    A4, B4, C4, D4, E4, F4, G4, H4,
    A5, B5, C5, D5, E5, F5, G5, H5,
    A6, B6, C6, D6, E6, F6, G6, H6,
    A7, B7, C7, D7, E7, F7, G7, H7,
    A8, B8, C8, D8, E8, F8, G8, H8,
};
// clang-format on

[[nodiscard]] constexpr std::uint8_t index_of(Square s) { return static_cast<std::uint8_t>(s); }
// The square with the given index; the caller keeps it below 64.
[[nodiscard]] constexpr Square square_at(unsigned index) { return static_cast<Square>(index); }
[[nodiscard]] constexpr Square make_square(unsigned file, unsigned rank) {
    return square_at(rank * 8 + file);
}
// File 0..7 (a..h) and rank 0..7 (1..8).
[[nodiscard]] constexpr std::uint8_t file_of(Square s) { return index_of(s) & 7; }
[[nodiscard]] constexpr std::uint8_t rank_of(Square s) { return index_of(s) >> 3; }
// The same file on the mirrored rank (a1 <-> a8).
[[nodiscard]] constexpr Square flip_rank(Square s) { return square_at(index_of(s) ^ 56); }

[[nodiscard]] constexpr std::uint8_t abs_diff(std::uint8_t a, std::uint8_t b) {
    return a > b ? a - b : b - a;
}
[[nodiscard]] constexpr std::uint8_t manhattan_distance(Square a, Square b) {
    return abs_diff(file_of(a), file_of(b)) + abs_diff(rank_of(a), rank_of(b));
}
[[nodiscard]] constexpr std::uint8_t chebyshev_distance(Square a, Square b) {
    const auto files = abs_diff(file_of(a), file_of(b));
    const auto ranks = abs_diff(rank_of(a), rank_of(b));
    return files > ranks ? files : ranks;
}
// Number of king steps from a to b on an empty board.
[[nodiscard]] constexpr std::uint8_t king_moves_to(Square a, Square b) {
    return chebyshev_distance(a, b);
}
[[nodiscard]] constexpr std::int32_t euclidean_distance_sq(Square a, Square b) {
    const std::int32_t ranks = rank_of(a) - rank_of(b);
    const std::int32_t files = file_of(a) - file_of(b);
    return ranks * ranks + files * files;
}
[[nodiscard]] double euclidean_distance(Square a, Square b);

// "e4".
[[nodiscard]] std::string to_string(Square s);
// "E4".
[[nodiscard]] std::string debug_string(Square s);

struct ParseSquareError {
    [[nodiscard]] std::string_view text() const { return "invalid square"; }
    friend bool operator==(ParseSquareError, ParseSquareError) = default;
};

// Two characters: file letter (either case), rank digit.
[[nodiscard]] util::Result<Square, ParseSquareError> parse_square(std::string_view text);

}  // namespace quillmere_core::board
