/*
 * Converts chess pieces to and from text. Each function splits a piece code into its colour bit
 * and its type, and the type minus one serves as an index into tables ordered pawn to king.
 * parse_piece runs the same mapping backwards.
 */
#include "board/piece.hpp"

namespace quillmere_core::board {

namespace {

// Both strings follow the order of PieceType, so a letter's position plus one is the type's code.
constexpr std::string_view WHITE_LETTERS = "PNBRQK";
constexpr std::string_view BLACK_LETTERS = "pnbrqk";

}  // namespace

char piece_char(Piece p) {
    // Needs a real piece: None has type 0, and the unsigned subtraction would wrap far past the
    // table.
    const unsigned type_index = code_of(type_of(p)) - 1u;
    return color_of(p) == Color::White ? WHITE_LETTERS[type_index] : BLACK_LETTERS[type_index];
}

std::string to_string(Piece p) { return std::string(1, piece_char(p)); }

char32_t as_unicode_char(Piece p) {
    const char32_t offset = code_of(type_of(p)) - 1u;
    // The symbols run from king up to pawn, against the type order, hence the subtraction: a black
    // queen has offset 4, giving U+265B.
    return (color_of(p) == Color::White ? U'\u2659' : U'\u265F') - offset;
}

char piece_type_char(PieceType t) { return WHITE_LETTERS[code_of(t) - 1u]; }

std::string_view debug_string(PieceType t) {
    static constexpr std::string_view NAMES[] = {"Pawn", "Knight", "Bishop", "Rook", "Queen", "King"};
    return NAMES[code_of(t) - 1u];
}

std::string_view debug_string(Color c) { return c == Color::White ? "White" : "Black"; }

std::string debug_string(Piece p) {
    std::string text = "Piece { color: ";
    text += debug_string(color_of(p));
    text += ", piece_type: ";
    text += debug_string(type_of(p));
    text += " }";
    return text;
}

std::optional<Piece> parse_piece(std::string_view text) {
    if (text.size() != 1) {
        return std::nullopt;
    }
    const char byte = text[0];
    const char folded = (byte >= 'a' && byte <= 'z') ? static_cast<char>(byte - 'a' + 'A') : byte;
    const auto position = WHITE_LETTERS.find(folded);
    if (position == std::string_view::npos) {
        return std::nullopt;
    }
    // The byte is known to be a piece letter here, so one that isn't upper case is lower case. "n"
    // is found at position 1 and becomes 8 | 2, the black knight.
    const Color color = (byte >= 'A' && byte <= 'Z') ? Color::White : Color::Black;
    return make_piece(color, static_cast<PieceType>(position + 1));
}

}  // namespace quillmere_core::board
