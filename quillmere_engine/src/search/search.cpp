#include "search/search.hpp"

#include <cstdlib>
#include <utility>

#include "util/output.hpp"

namespace quillmere_engine::search {

namespace {

// More plies than an iteration (at most 256) plus quiescence can go deep.
constexpr std::size_t MAX_LINE = 1024;

}  // namespace

SearchContext::SearchContext(Board& board_, const SearchLimits& limits, TranspositionTable& tt_,
                             HistoryTable& history_, const std::atomic<bool>& stop_flag)
    : time_manager(limits, stop_flag), board(board_), tt(tt_), history(history_) {
    // Room for the longest line the search can make, so that making moves
    // never allocates.
    board.history.reserve(board.history.size() + MAX_LINE);
}

bool SearchContext::should_exit_search() {
    if (!aborted) {
        aborted = time_manager.check_hard_bound(nodes);
    }
    return aborted;
}

bool SearchContext::check_soft_bound(std::int32_t iteration_depth) {
    if (!aborted) {
        aborted = time_manager.check_soft_bound(iteration_depth, nodes);
    }
    return aborted;
}

SearchInfo SearchContext::get_search_info(Score score) {
    SearchInfo info;
    info.pv = tt.extract_pv(board);
    info.elapsed = time_manager.elapsed();
    info.nodes = nodes;
    info.tt_hits = tt_hits;
    info.depth = depth;
    info.seldepth = seldepth;
    info.hashfull = tt.occupancy();
    info.score = score;
    return info;
}

SearchResult SearchContext::iterative_deepening_search(SearchReporter& reporter) {
    // Depth 1 always runs to the end: the node search makes no stop test
    // there, so even a search out of time has a move.
    Score score = aspiration_search(Score(0), 1);
    OptionalMove best_move = std::exchange(best_root_move, OptionalMove());
    depth = 1;
    reporter.receive_search_info(get_search_info(score));

    for (std::int32_t d = 2; d <= constants::MAX_ITERATIONS; ++d) {
        const Score new_score = aspiration_search(score, static_cast<std::int16_t>(d));
        if (const OptionalMove root_move = std::exchange(best_root_move, OptionalMove())) {
            best_move = root_move;
            // A mate found within the depth just searched cannot get better.
            if (const auto plies = score.as_mate_in_plies(); plies && std::abs(*plies) <= d) {
                break;
            }
        }
        depth = static_cast<std::uint16_t>(d);
        if (d >= constants::EFFORT_MIN_DEPTH) {
            time_manager.effort_factor = best_move ? effort.get_effort(best_move.move(), nodes) : 0.0;
        }
        if (check_soft_bound(d)) {
            break;  // this iteration's score is not used
        }
        reporter.receive_search_info(get_search_info(new_score));
        score = new_score;
    }

    if (!best_move) {
        quillmere_core::util::write_error_line(
            "Search did not return root best move, engine is probably going to blunder!");
        const auto moves = board.legal_moves();
        if (!moves.empty()) {
            best_move = moves[0];
        }
    }
    return SearchResult{get_search_info(score), best_move};
}

}  // namespace quillmere_engine::search
