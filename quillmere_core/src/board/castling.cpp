/*
 * Writes castling rights as FEN letters: all four give "KQkq", White kingside with Black queenside
 * gives "Kq".
 */
#include "board/castling.hpp"

namespace quillmere_core::board {

std::string Castling::as_fen_str() const {
    if (is_empty()) {
        return "-";
    }
    std::string text;
    if (contains(WHITE_KINGSIDE)) text += 'K';
    if (contains(WHITE_QUEENSIDE)) text += 'Q';
    if (contains(BLACK_KINGSIDE)) text += 'k';
    if (contains(BLACK_QUEENSIDE)) text += 'q';
    return text;
}

}  // namespace quillmere_core::board
