#include "search/search.hpp"

namespace quillmere_engine::search {

using namespace constants;

std::optional<Score> SearchContext::forward_pruning(std::int16_t node_depth, std::uint16_t ply, Score eval,
                                                    Score beta) {
    // Reverse futility: so far above beta that a margin per ply cannot
    // bring it back down.
    if (node_depth < RFP_DEPTH_BELOW && eval - Score(RFP_MARGIN_PER_PLY * node_depth) > beta) {
        return eval;
    }

    // Null move: if passing the turn still holds beta, a real move will
    // too. Not twice in a row, and not in king-and-pawn endgames, where
    // having to move can be the only problem a side has.
    const auto& game = board.history;
    if (node_depth >= NMP_MIN_DEPTH && eval > beta && !game.empty() && game.back().move &&
        !board.is_king_and_pawn_endgame()) {
        make_null_move();
        tt.prefetch(board.zobrist_hash);
        const Score score =
            -negamax<NodeKind::NonPV>(node_depth - NMP_REDUCTION, ply + 1, -beta, -beta + Score(1));
        unmake_move();
        // A mate or a tablebase win found behind a null move is not a proof:
        // report only beta.
        if (score > transposition_table::DISTANCE_SCORES) {
            return beta;
        }
        if (score >= beta) {
            return score;
        }
    }
    return std::nullopt;
}

}  // namespace quillmere_engine::search
