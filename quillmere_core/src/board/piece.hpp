#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillmere_core::board {

// White = 0, Black = 8: the colour bit of a piece code.
enum class Color : std::uint8_t { White = 0, Black = 8 };

[[nodiscard]] constexpr Color opposite(Color c) {
    return static_cast<Color>(static_cast<std::uint8_t>(c) ^ 8);
}
// 0 for White, 1 for Black: an index into per-colour arrays.
[[nodiscard]] constexpr unsigned color_index(Color c) { return static_cast<std::uint8_t>(c) >> 3; }

enum class PieceType : std::uint8_t { Pawn = 1, Knight, Bishop, Rook, Queen, King };

// A coloured piece: colour value + type. None (0) is the absent piece; the
// codes 7, 8 and 15 never occur.
enum class Piece : std::uint8_t {
    None = 0,
    WhitePawn = 1,
    WhiteKnight,
    WhiteBishop,
    WhiteRook,
    WhiteQueen,
    WhiteKing,
    BlackPawn = 9,
    BlackKnight,
    BlackBishop,
    BlackRook,
    BlackQueen,
    BlackKing,
};

[[nodiscard]] constexpr std::uint8_t code_of(Piece p) { return static_cast<std::uint8_t>(p); }
[[nodiscard]] constexpr std::uint8_t code_of(PieceType t) { return static_cast<std::uint8_t>(t); }
[[nodiscard]] constexpr std::uint8_t code_of(Color c) { return static_cast<std::uint8_t>(c); }

[[nodiscard]] constexpr Piece make_piece(Color c, PieceType t) {
    return static_cast<Piece>(code_of(c) | code_of(t));
}
[[nodiscard]] constexpr Color color_of(Piece p) { return static_cast<Color>(code_of(p) & 8); }
[[nodiscard]] constexpr PieceType type_of(Piece p) { return static_cast<PieceType>(code_of(p) & 7); }

// Whether a 4-bit code is a real piece: its type bits are 1..6.
[[nodiscard]] constexpr bool is_piece_code(unsigned code) {
    const unsigned type = code & 7;
    return type != 0 && type != 7;
}

// "P" .. "K" for White, "p" .. "k" for Black.
[[nodiscard]] char piece_char(Piece p);
[[nodiscard]] std::string to_string(Piece p);
// The chess symbol: U+2654..U+2659 for White, U+265A..U+265F for Black.
[[nodiscard]] char32_t as_unicode_char(Piece p);
// The upper-case letter of a type: "P", "N", "B", "R", "Q", "K".
[[nodiscard]] char piece_type_char(PieceType t);

// "Pawn" .. "King", "White" / "Black", "Piece { color: White, piece_type: Queen }".
[[nodiscard]] std::string_view debug_string(PieceType t);
[[nodiscard]] std::string_view debug_string(Color c);
[[nodiscard]] std::string debug_string(Piece p);

// Exactly one byte, a piece letter in either case; none on anything else.
[[nodiscard]] std::optional<Piece> parse_piece(std::string_view text);

}  // namespace quillmere_core::board
