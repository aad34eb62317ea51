#include <array>
#include <cmath>

#include "move_ordering/move_picker.hpp"
#include "search/child_hash.hpp"
#include "search/search.hpp"
#include "tablebase.hpp"
#include "util/fixed_list.hpp"

namespace quillmere_engine::search {

using quillmere_core::move_gen::MoveGenFlags;
using quillmere_core::move_gen::MoveList;
using transposition_table::score_from_tt;
using transposition_table::score_to_tt;
using namespace constants;

namespace {

// Below this a score is a loss, by mate or by the tablebases; until a move
// has done better, no move may be pruned.
constexpr Score PRUNING_FLOOR = -transposition_table::DISTANCE_SCORES;

// std::log of 0 to 256 (entry 0 unused), read instead of computed for the
// depths and move numbers of the late-move reductions: the same values.
const std::array<double, 257> NATURAL_LOGS = [] {
    std::array<double, 257> logs{};
    for (std::size_t i = 1; i < logs.size(); ++i) {
        logs[i] = std::log(static_cast<double>(i));
    }
    return logs;
}();

double natural_log(std::int64_t n) {
    return n >= 1 && n < static_cast<std::int64_t>(NATURAL_LOGS.size()) ? NATURAL_LOGS[static_cast<std::size_t>(n)]
                                                                        : std::log(static_cast<double>(n));
}

}  // namespace

std::int16_t SearchContext::calculate_late_move_reduction(double ln_depth, std::int16_t node_depth,
                                                          std::uint32_t move_number, bool in_check) {
    double r = LMR_BASE + ln_depth * natural_log(move_number) / LMR_DIVISOR;
    if (in_check) {
        r -= 1.0;
    }
    r = r < -32768.0 ? -32768.0 : (r > 32767.0 ? 32767.0 : r);
    const auto reduction = static_cast<std::int16_t>(r);  // truncates toward zero
    if (reduction < 0) return 0;
    return reduction >= node_depth ? node_depth : reduction;
}

void SearchContext::update_beta_cutoff_heuristics(std::int16_t node_depth, std::uint16_t ply, Move move,
                                                  std::span<const Move> quiets_tried) {
    killers.store(ply, move);
    history.update_quiets(board.to_move, node_depth, move, quiets_tried);
}

Score SearchContext::negamax_root(std::int16_t node_depth, Score alpha, Score beta) {
    return negamax<NodeKind::Root>(node_depth, 0, alpha, beta);
}

template <NodeKind Kind>
Score SearchContext::negamax(std::int16_t node_depth, std::uint16_t ply, Score alpha, Score beta) {
    constexpr bool ROOT = Kind == NodeKind::Root;
    constexpr bool NON_PV = Kind == NodeKind::NonPV;
    // The kind of the first child, and of a child re-searched with the full
    // window: PV below the root and PV nodes, non-PV below non-PV nodes.
    constexpr NodeKind FIRST_CHILD = NON_PV ? NodeKind::NonPV : NodeKind::PV;

    // 0. A stopped search unwinds; the score is never used. The line from
    // here starts empty: it ends at a draw, a mate or the horizon.
    if (poll()) {
        return Score(0);
    }
    worker.pv[ply].clear();

    // 1. Draws. The root is searched whatever the game's state: the game
    // goes on until a player claims the draw, so the engine needs a move.
    // At ply 1 a position must have occurred twice, so that a line the game
    // has merely passed through is not scored 0. Neither side can ever mate
    // without mating material.
    if constexpr (!ROOT) {
        const std::uint32_t repetitions = ply <= 1 ? 2 : 1;
        if (board.current_position_repeated_at_least(repetitions) ||
            board.check_draw_by_insufficient_material()) {
            return Score(0);
        }
    }

    // 2. Checkmate and stalemate. A mate delivered by the move that
    // completes the hundredth half-move still wins, so mate is settled
    // before the fifty-move rule. Below the root most nodes end before
    // their move loop, so only whether a move exists is asked here; the
    // moves are listed by the move loop, from the same board, once the
    // table's move has not cut off.
    MoveList moves;
    bool in_check;
    if constexpr (ROOT) {
        in_check = board.legal_moves_ex(MoveGenFlags::ALL, moves).checkers != 0;
        restrict_root(moves);
        if (moves.empty()) {
            return in_check ? Score::mated_in(ply) : Score(0);
        }
    } else {
        const quillmere_core::move_gen::LegalMoveProbe probe = board.probe_legal_moves();
        in_check = probe.checkers != 0;
        if (!probe.any_move) {
            return in_check ? Score::mated_in(ply) : Score(0);
        }
    }
    if (!ROOT && board.halfmove_clock >= FIFTY_MOVE_PLIES) {
        return Score(0);
    }

    // 3. The horizon: settle the captures.
    if (node_depth <= 0) {
        return quiescence(ply, alpha, beta);
    }

    // 4. Count the node.
    ++worker.nodes;
    if (ply > seldepth) {
        seldepth = ply;
    }

    // 5. The table's entry for this position and its move.
    const std::optional<TranspositionEntry> entry = tt.get(board.zobrist_hash);
    const OptionalMove tt_move = entry ? entry->best_move : OptionalMove();

    // 6. Cut off on a deep enough entry whose bound settles the window.
    if constexpr (NON_PV) {
        if (entry && entry->depth >= node_depth) {
            const Score stored = score_from_tt(entry->score, ply);
            if (entry->flag == TranspositionFlag::Exact ||
                (entry->flag == TranspositionFlag::Lowerbound && stored >= beta) ||
                (entry->flag == TranspositionFlag::Upperbound && stored <= alpha)) {
                return stored;
            }
        }
    }

    // 7. The tablebases. Right after a capture or pawn move the tables know
    // the value of a position of few enough pieces: a draw is exact, a win
    // a lower bound and a loss an upper bound of what the search can prove
    // (a mate it finds is worth more than the table's win). A bound that
    // settles the window ends the node; otherwise, in PV nodes, the search
    // goes on with the table's win as its floor or its loss as its ceiling.
    Score best_score = -Score::INF;
    Score tb_ceiling = Score::INF;
    if constexpr (!ROOT) {
        if (tb_pieces_ != 0 && board.halfmove_clock == 0 && node_depth >= tb_probe_depth_ &&
            board.castling == quillmere_core::board::Castling::NONE &&
            board.placement.occupied().count() <= tb_pieces_) {
            if (const std::optional<tablebase::Wdl> wdl = tablebase::probe_wdl(board)) {
                ++worker.tb_hits;
                const Score tb_score = tablebase::score_of(*wdl, ply, tb_rule50_);
                const bool win = tb_score > Score(0), loss = tb_score < Score(0);
                const TranspositionFlag tb_flag = win    ? TranspositionFlag::Lowerbound
                                                  : loss ? TranspositionFlag::Upperbound
                                                         : TranspositionFlag::Exact;
                if ((!win && !loss) || (win && tb_score >= beta) || (loss && tb_score <= alpha)) {
                    const auto stored_depth = static_cast<std::int16_t>(
                        std::min<std::int32_t>(node_depth + TABLEBASE_DEPTH_BONUS, MAX_ITERATIONS));
                    tt.set(board.zobrist_hash,
                           TranspositionEntry{score_to_tt(tb_score, ply), OptionalMove(), stored_depth, tb_flag},
                           thread_);
                    return tb_score;
                }
                if constexpr (!NON_PV) {
                    if (win) {
                        best_score = tb_score;
                    } else {
                        tb_ceiling = tb_score;
                    }
                }
            }
        }
    }

    // 8. Internal iterative reduction: without a deep enough entry the move
    // order is poor, so search one ply shallower.
    if (node_depth >= IIR_MIN_DEPTH && (!entry || entry->depth + IIR_SHALLOW_BY <= node_depth)) {
        --node_depth;
    }

    // 9. Forward pruning. The table's score, where there is one, is a better
    // guess of the position's value than the static evaluation.
    Score eval;
    if constexpr (NON_PV) {
        if (!in_check) {
            eval = entry ? score_from_tt(entry->score, ply) : static_evaluation();
            if (const std::optional<Score> pruned = forward_pruning(node_depth, ply, eval, beta)) {
                return *pruned;
            }
        }
    }

    // 10. The move loop's set-up. A tablebase floor raises alpha; the
    // bound of the node's result is still judged against the window it was
    // given.
    using move_ordering::MovePicker;
    MovePicker picker = ROOT ? MovePicker(moves, tt_move) : MovePicker(moves, tt_move, MovePicker::ListLater{});
    const Score futility_value = eval + Score(FUTILITY_MARGIN_PER_PLY * node_depth + FUTILITY_MARGIN_BASE);
    const auto late_move_limit =
        static_cast<std::uint32_t>(node_depth * node_depth / LMP_DEPTH_SQUARED_DIVISOR + LMP_BASE);
    const double ln_depth = natural_log(node_depth);
    const Score original_alpha = alpha;
    if (best_score > alpha) {
        alpha = best_score;
    }
    OptionalMove best_move;
    quillmere_core::util::FixedList<Move, MoveList::capacity()> quiets_tried;

    // 11. Search the moves, best first.
    std::uint32_t move_number = 0;
    while (const OptionalMove next = picker.next_move(board, ply, killers, history)) {
        const Move move = next.move();
        ++move_number;
        const bool quiet = !move.is_capture();

        // 11.1. Prune the rest of the quiet moves once one move is searched
        // and no mate is being fended off.
        if (!ROOT && move_number > 1 && best_score >= PRUNING_FLOOR && quiet) {
            // Futility: even a margin above the evaluation stays below alpha.
            if (NON_PV && !in_check && node_depth <= FUTILITY_MAX_DEPTH && futility_value < alpha) {
                break;
            }
            // Late move pruning: enough quiet moves have failed already.
            if (node_depth < LMP_DEPTH_BELOW && quiets_tried.size() > late_move_limit) {
                break;
            }
        }

        // 11.2-11.5. Search the move: the first with the full window, later
        // ones with a null window, reduced when late and quiet, re-searched
        // when they beat alpha.
        if constexpr (ROOT) {
            if (reporter_ && TimeManager::Clock::now() - start_ > CURRMOVE_AFTER) {
                reporter_->receive_current_move(depth, move, move_number);
            }
        }
        const std::uint64_t nodes_before = worker.nodes;
        // The move after this one is known already: its child's slot can be
        // on its way while this move is searched.
        if (node_depth >= 2) {
            if (const OptionalMove after = picker.upcoming()) {
                tt.prefetch(child_hash(board, after.move()));
            }
        }
        make_move(move);
        if (node_depth >= 2) {
            tt.prefetch(board.zobrist_hash);  // the child probes it once its moves are generated
        }
        Score score;
        if (move_number == 1) {
            score = -negamax<FIRST_CHILD>(node_depth - 1, ply + 1, -beta, -alpha);
        } else {
            std::int16_t reduction = 0;
            if (quiet && node_depth >= LMR_MIN_DEPTH && move_number >= LMR_MIN_MOVE) {
                reduction = calculate_late_move_reduction(ln_depth, node_depth, move_number, in_check);
            }
            const Score null_window = -alpha - Score(1);
            score = -negamax<NodeKind::NonPV>(node_depth - 1 - reduction, ply + 1, null_window, -alpha);
            if (reduction != 0 && score > alpha) {
                score = -negamax<NodeKind::NonPV>(node_depth - 1, ply + 1, null_window, -alpha);
            }
            if constexpr (!NON_PV) {
                if (score > alpha && score < beta) {
                    score = -negamax<NodeKind::PV>(node_depth - 1, ply + 1, -beta, -alpha);
                }
            }
        }
        unmake_move();

        // 11.6. The root keeps count of the nodes spent on each move.
        if constexpr (ROOT) {
            log_root_effort(move, worker.nodes - nodes_before);
        }

        // 11.7. A stopped search returns at once: the move's score means
        // nothing, and nothing is stored. The node limit is looked at from
        // depth 2 on.
        if (aborted || (node_depth >= STOP_TEST_MIN_DEPTH && should_exit_search())) {
            return best_score;
        }

        // 11.8-11.9. Keep the best; a score of beta or more refutes the
        // parent's move.
        if (score > best_score) {
            best_score = score;
        }
        if (score > alpha) {
            best_move = move;
            alpha = score;
            // The line from here: this move, then the child's line.
            if constexpr (!NON_PV) {
                Line& line = worker.pv[ply];
                const Line& child = worker.pv[ply + 1];
                line.clear();
                line.push(move);
                for (const Move reply : child) {
                    line.push(reply);
                }
            }
            if constexpr (ROOT) {
                best_root_move = move;
                root_score_ = score;
                root_bound_ = score >= beta ? ScoreBound::Lower : ScoreBound::Exact;
                root_line_ = worker.pv[0];
                if (pv_index_ == 0) {
                    publish_standing();
                }
            }
            if (score >= beta) {
                break;
            }
        }

        // 11.10.
        if (quiet) {
            quiets_tried.push(move);
        }
    }

    // 12. The bound the score is, and the heuristics of a quiet cut-off.
    // Nothing is worth more than a tablebase loss allows; the line the
    // search found then proves nothing, and ends here at the table's result.
    if constexpr (!NON_PV) {
        if (best_score > tb_ceiling) {
            best_score = tb_ceiling;
            worker.pv[ply].clear();
        }
    }
    TranspositionFlag flag;
    if (best_score <= original_alpha) {
        flag = TranspositionFlag::Upperbound;
    } else if (best_score < beta) {
        flag = TranspositionFlag::Exact;
    } else {
        flag = TranspositionFlag::Lowerbound;
        if (best_move && !best_move.move().is_capture()) {
            update_beta_cutoff_heuristics(node_depth, ply, best_move.move(),
                                          std::span<const Move>(quiets_tried.begin(), quiets_tried.end()));
        }
    }

    // 13. Remember the result.
    tt.set(board.zobrist_hash, TranspositionEntry{score_to_tt(best_score, ply), best_move, node_depth, flag}, thread_);
    return best_score;
}

template Score SearchContext::negamax<NodeKind::Root>(std::int16_t, std::uint16_t, Score, Score);
template Score SearchContext::negamax<NodeKind::PV>(std::int16_t, std::uint16_t, Score, Score);
template Score SearchContext::negamax<NodeKind::NonPV>(std::int16_t, std::uint16_t, Score, Score);

}  // namespace quillmere_engine::search
