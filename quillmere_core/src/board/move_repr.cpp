/*
 * Spells out a packed move as text, one field after another, and wraps the same text for an
 * optional move.
 */
#include "board/move_repr.hpp"

namespace quillmere_core::board {

std::string debug_string(Move move) {
    std::string text;
    text += piece_char(move.piece());
    text += to_string(move.from());
    if (move.is_capture()) {
        text += 'x';
        text += piece_char(move.captured());
    } else {
        text += '-';
    }
    text += to_string(move.to());
    if (move.is_promotion()) {
        text += '=';
        text += piece_char(move.promotion());
    }
    if (!move.flags().is_empty()) {
        text += ';';
        if (move.is_castle()) text += 'c';
        if (move.is_double_pawn_push()) text += 'd';
        if (move.is_en_passant()) text += 'e';
    }
    return text;
}

std::string debug_string(OptionalMove move) {
    // Must be tested first: none is stored as 0, which holds no moving piece, and Move::piece()
    // would stop the program on it.
    if (!move.has_value()) {
        return "OptionalMove(None)";
    }
    return "OptionalMove(Some(" + debug_string(move.move()) + "))";
}

}  // namespace quillmere_core::board
