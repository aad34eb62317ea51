#include "move_ordering/move_picker.hpp"

#include "move_ordering/best_index.hpp"

namespace quillmere_engine::move_ordering {

using quillmere_core::board::code_of;
using quillmere_core::board::type_of;

std::int32_t MovePicker::score_move(const Seer& seer, const KillerTable& killers, const HistoryTable& history,
                                    const Board& board, std::uint32_t ply, Move move) {
    if (move.is_capture()) {
        const auto attacker = type_of(move.piece());
        const auto victim = type_of(move.captured());
        const std::int32_t order = 10 * code_of(victim) - code_of(attacker);
        const bool winning = move.is_promotion() || seer.see(move.from(), attacker, move.to(), victim, 0);
        return (winning ? WINNING_CAPTURE : LOSING_CAPTURE) + order;
    }
    if (killers.is_killer(ply, move)) {
        return KILLER;
    }
    return history.get_quiet_history(board.to_move, move);
}

void MovePicker::remove(std::uint32_t i) {
    const std::uint32_t last = moves_.size() - 1;
    moves_[i] = moves_[last];
    if (scored_) {
        scores_[i] = scores_[last];
    }
    moves_.set_size(last);
}

OptionalMove MovePicker::upcoming() {
    if (!scored_ || moves_.empty()) {
        return OptionalMove();
    }
    if (!upcoming_) {
        upcoming_ = first_best(scores_.data(), moves_.size());
    }
    return moves_[*upcoming_];
}

OptionalMove MovePicker::next_move(const Board& board, std::uint32_t ply, const KillerTable& killers,
                                   const HistoryTable& history) {
    // A picker that lists later hands out the table's move, when it is
    // legal here, before making the list; the move then leaves its place in
    // the list to the last move, as below.
    if (!listed_) {
        if (tt_move_ && !tt_move_pending_ && board.is_legal(tt_move_.move())) {
            tt_move_pending_ = true;
            return tt_move_;
        }
        board.legal_moves_ex(quillmere_core::move_gen::MoveGenFlags::ALL, moves_);
        listed_ = true;
        if (tt_move_pending_) {
            for (std::uint32_t i = 0; i < moves_.size(); ++i) {
                if (moves_[i] == tt_move_.move()) {
                    remove(i);
                    break;
                }
            }
        }
        tt_move_ = OptionalMove();  // handed out, or not a move of this position
    }
    // The table's move first, if it is one of ours (a hash collision can
    // hand out a move of another position).
    const OptionalMove tt_move = tt_move_;
    tt_move_ = OptionalMove();
    if (tt_move) {
        for (std::uint32_t i = 0; i < moves_.size(); ++i) {
            if (moves_[i] == tt_move.move()) {
                remove(i);
                return tt_move;
            }
        }
    }
    if (moves_.empty()) {
        return OptionalMove();
    }
    // Scores are computed once, after the table's move: a cut-off by that
    // move needs none.
    if (!scored_) {
        scored_ = true;
        const Seer seer(board);
        for (std::uint32_t i = 0; i < moves_.size(); ++i) {
            scores_[i] = score_move(seer, killers, history, board, ply, moves_[i]);
        }
    }
    // Selection instead of sorting: a cut-off often comes after a few moves.
    const std::uint32_t best = upcoming_ ? *upcoming_ : first_best(scores_.data(), moves_.size());
    upcoming_.reset();
    const Move move = moves_[best];
    remove(best);
    return move;
}

}  // namespace quillmere_engine::move_ordering
