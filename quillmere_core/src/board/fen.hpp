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

// Appends field 1 of the board to the text.
void push_placement(const Board& board, std::string& text);

}  // namespace quillmere_core::board
