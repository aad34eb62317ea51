#pragma once

#include <cstdint>
#include <string>

#include "board/piece.hpp"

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
        // The castling field of a Chess960 FEN.
        InvalidChess960Castling,
        InvalidEnPassant,
        InvalidHalfMoveClock,
        InvalidMoveCount,
        // The position itself cannot be played from.
        InvalidKingCount,
        ImpossibleMaterial,
        OpponentInCheck,
    };

    Kind kind;
    std::uint32_t actual = 0;  // field, rank, square or king count
    std::uint32_t rank = 0;    // IncorrectFileCount: rank index 0..7
    char32_t piece = 0;        // UnknownPiece: the offending character
    Color color = Color::White;  // InvalidKingCount, ImpossibleMaterial

    // The user-facing message.
    [[nodiscard]] std::string text() const;
    // The case name with its fields: "IncorrectFieldCount { actual: 4 }".
    [[nodiscard]] std::string debug_string() const;

    friend bool operator==(const FenParseError&, const FenParseError&) = default;
};

}  // namespace quillmere_core::board
