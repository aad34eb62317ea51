/*
 * Writes a bitboard as an 8 by 8 grid of text and reads 64 cells into one, both walking from a8 to
 * h1 with the rank descending and the file ascending.
 */
#include "board/bitboard.hpp"

#include "util/utf8.hpp"

namespace quillmere_core::board {

std::string debug_string(Bitboard b) {
    std::string text = "Bitboard(\n";
    // Signed, since the loop ends when rank drops below zero.
    for (int rank = 7; rank >= 0; --rank) {
        text += "    ";
        for (unsigned file = 0; file < 8; ++file) {
            text += b.contains(make_square(file, static_cast<unsigned>(rank))) ? " #" : " .";
        }
        text += '\n';
    }
    text += ')';
    return text;
}

std::optional<Bitboard> parse_bitboard(std::string_view text) {
    Bitboard result;
    unsigned cells = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t c = util::decode_utf8(text, pos);
        if (c != U'\u00A0' && util::is_unicode_whitespace(c)) {
            continue;
        }
        // Checked before the cell is placed: for cells == 64 the unsigned rank 7 - 64 / 8 would
        // wrap. Trailing whitespace is skipped above and does not count.
        if (cells == 64) {
            return std::nullopt;
        }
        const bool occupied = c != U'.' && c != U'0' && c != U'\u00A0';
        if (occupied) {
            // Cell n is file n % 8 of rank 8 - n / 8.
            result |= Bitboard(make_square(cells % 8, 7 - cells / 8));
        }
        ++cells;
    }
    if (cells != 64) {
        return std::nullopt;
    }
    return result;
}

}  // namespace quillmere_core::board
