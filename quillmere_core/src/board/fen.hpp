#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "board/board.hpp"
#include "board/fen_parse_error.hpp"
#include "board/castling.hpp"
#include "board/piece.hpp"
#include "board/square.hpp"
#include "util/result.hpp"

namespace quillmere_core::board {

using Placement = std::array<Piece, 64>;

// Field 1 to 64 optional pieces (index = square).
[[nodiscard]] util::Result<Placement, FenParseError> parse_placement(std::string_view text);
[[nodiscard]] util::Result<Color, FenParseError> parse_to_move(std::string_view text);
[[nodiscard]] util::Result<Castling, FenParseError> parse_castling(std::string_view text);
[[nodiscard]] util::Result<std::optional<Square>, FenParseError> parse_en_passant(std::string_view text);

// The castling rights of a Chess960 position and where their pieces start.
struct Chess960Castling {
    Castling rights;
    CastlingFiles files;
};
// Field 3 of a Chess960 FEN on the placement of field 1: "-", or letters
// each naming a right. "K" and "Q" ("k", "q" for Black) take the outermost
// rook of that colour on its back rank on that side of the king (X-FEN); a
// file letter, "A".."H" for White and "a".."h" for Black, takes the rook on
// that file, on whichever side of the king it stands (Shredder-FEN). Both
// forms may be mixed; a later letter for the same right replaces an earlier
// one. A right without its king on the back rank or without its rook is
// dropped, like a standard right whose pieces are not on their squares.
[[nodiscard]] util::Result<Chess960Castling, FenParseError> parse_chess960_castling(std::string_view text,
                                                                                    const Placement& squares);

// Appends field 1 of the board to the text.
void push_placement(const Board& board, std::string& text);

}  // namespace quillmere_core::board
