#include "move_ordering/move_picker.hpp"
#include "search/search.hpp"

namespace quillmere_engine::search {

using quillmere_core::move_gen::MoveGenFlags;
using quillmere_core::move_gen::MoveList;

Score SearchContext::quiescence(std::uint16_t ply, Score alpha, Score beta) {
    if (poll()) {
        return Score(0);  // stopped: the score is never used
    }
    ++worker.nodes;
    if (ply > seldepth) {
        seldepth = ply;
    }

    // A capture that leaves neither side mating material ends the game.
    if (board.check_draw_by_insufficient_material()) {
        return Score(0);
    }

    // The side to move may decline every capture: the static evaluation is
    // a lower bound, in check too.
    const Score stand_pat = static_evaluation();
    if (stand_pat >= beta) {
        return stand_pat;
    }
    if (stand_pat > alpha) {
        alpha = stand_pat;
    }
    Score best_score = stand_pat;

    MoveList captures;
    board.legal_moves_ex(MoveGenFlags::GEN_CAPTURES, captures);
    move_ordering::MovePicker picker(captures, OptionalMove());
    while (const OptionalMove next = picker.next_move(board, ply, killers, history)) {
        const Move move = next.move();
        if (!move.is_capture()) {
            continue;
        }
        make_move(move);
        const Score score = -quiescence(ply + 1, -beta, -alpha);
        unmake_move();
        if (aborted) {
            return best_score;
        }
        if (score > best_score) {
            best_score = score;
            if (score >= beta) {
                return score;
            }
        }
        if (score > alpha) {
            alpha = score;
        }
    }
    return best_score;
}

}  // namespace quillmere_engine::search
