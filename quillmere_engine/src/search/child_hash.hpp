#pragma once

// The hash a board will have after a move, computed without making it, so
// that the transposition table's slot for the child can be fetched into the
// cache long before the child probes it. It is the board's own hash after
// the move, except after a rook's move or capture that takes a castling
// right away: that one is only a fetch wasted.

#include "board/board.hpp"
#include "board/move_repr.hpp"
#include "board/zobrist.hpp"

namespace quillmere_engine::search {

[[nodiscard]] inline quillmere_core::board::ZobristHash child_hash(const quillmere_core::board::Board& board,
                                                                    quillmere_core::board::Move move) {
    using quillmere_core::board::ZOBRIST_TABLE;
    using quillmere_core::board::ZobristHash;
    using quillmere_core::board::ZobristTable;
    const auto& keys = ZOBRIST_TABLE.keys;
    const unsigned piece = move.piece_code();
    const unsigned from = move.from_index();
    const unsigned to = move.to_index();
    std::uint64_t hash = board.zobrist_hash.value ^ keys[ZobristTable::COLOR_KEY] ^
                         ZobristHash::en_passant(board.en_passant) ^ keys[piece * 64 + from] ^ keys[piece * 64 + to];
    if (move.is_double_pawn_push()) {
        hash ^= ZobristHash::en_passant(quillmere_core::board::square_at((from + to) / 2));
    }
    if (move.is_en_passant()) {
        // The captured pawn stands beside the mover: to's file, from's rank.
        const unsigned victim = (to & 7) | (from & 0x38);
        return ZobristHash(hash ^ keys[(((piece & 8) ^ 8) | 1) * 64 + victim]);
    }
    const unsigned captured = move.captured_code();
    if (quillmere_core::board::is_piece_code(captured)) {
        hash ^= keys[captured * 64 + to];
    }
    const unsigned promotion = move.promotion_code();
    if (quillmere_core::board::is_piece_code(promotion)) {
        hash ^= keys[piece * 64 + to] ^ keys[promotion * 64 + to];
    }
    if (quillmere_core::board::type_of(move.piece()) == quillmere_core::board::PieceType::King) {
        // A king's move gives up every right of its side.
        const quillmere_core::board::Castling side = (piece & 8) != 0 ? quillmere_core::board::Castling::BLACK
                                                                      : quillmere_core::board::Castling::WHITE;
        hash ^= ZobristHash::castling(board.castling) ^ ZobristHash::castling(board.castling - side);
    }
    if (move.is_castle()) {
        const quillmere_core::board::Move::CastlingRook rook_move = move.castling_rook();
        const unsigned rook = (piece & 8) | quillmere_core::board::code_of(quillmere_core::board::PieceType::Rook);
        hash ^= keys[rook * 64 + quillmere_core::board::index_of(rook_move.from)] ^
                keys[rook * 64 + quillmere_core::board::index_of(rook_move.to)];
    }
    return ZobristHash(hash);
}

}  // namespace quillmere_engine::search
