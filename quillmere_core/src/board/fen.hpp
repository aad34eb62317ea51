#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "board/board.hpp"
#include "board/castling.hpp"
#include "board/piece.hpp"
#include "board/square.hpp"
#include "util/result.hpp"

namespace quillmere_core::board {

// Why a FEN text was refused; the first problem found, fields checked in
// order.
struct FenParseError {
    enum class Kind {
        IncorrectFieldCount,
        UnknownPiece,
        IncorrectRankCount,
        IncorrectFileCount,
        InvalidCurrentPlayer,
        InvalidCastling,
        InvalidEnPassant,
        InvalidHalfMoveClock,
        InvalidMoveCount,
        // The position itself cannot be played from.
        InvalidKingCount,
        OpponentInCheck,
    };

    Kind kind;
    std::uint32_t actual = 0;  // field, rank, square or king count
    std::uint32_t rank = 0;    // IncorrectFileCount: rank index 0..7
    char32_t piece = 0;        // UnknownPiece: the offending character
    Color color = Color::White;  // InvalidKingCount

    // The user-facing message.
    [[nodiscard]] std::string text() const;
    // The case name with its fields: "IncorrectFieldCount { actual: 4 }".
    [[nodiscard]] std::string debug_string() const;

    friend bool operator==(const FenParseError&, const FenParseError&) = default;
};

using Placement = std::array<Piece, 64>;

// Field 1 to 64 optional pieces (index = square).
[[nodiscard]] util::Result<Placement, FenParseError> parse_placement(std::string_view text);
[[nodiscard]] util::Result<Color, FenParseError> parse_to_move(std::string_view text);
[[nodiscard]] util::Result<Castling, FenParseError> parse_castling(std::string_view text);
[[nodiscard]] util::Result<std::optional<Square>, FenParseError> parse_en_passant(std::string_view text);

// Appends field 1 of the board to the text.
void push_placement(const Board& board, std::string& text);

}  // namespace quillmere_core::board
