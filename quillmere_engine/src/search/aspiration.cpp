#include "search/search.hpp"

namespace quillmere_engine::search {

namespace {

// The floor of the midpoint of two scores, without overflow.
Score floor_midpoint(Score a, Score b) {
    const std::int64_t sum = std::int64_t{a.raw()} + b.raw();
    return Score(static_cast<std::int32_t>(sum >= 0 ? sum / 2 : -((-sum + 1) / 2)));
}

Score at_least_minus_inf(Score s) { return s < -Score::INF ? -Score::INF : s; }
Score at_most_inf(Score s) { return s > Score::INF ? Score::INF : s; }

}  // namespace

Score SearchContext::aspiration_search(Score previous, std::int16_t iteration_depth) {
    if (iteration_depth < constants::ASPIRATION_MIN_DEPTH) {
        return negamax_root(iteration_depth, -Score::INF, Score::INF);
    }
    Score delta(constants::ASPIRATION_DELTA);
    Score alpha = at_least_minus_inf(previous.saturating_sub(delta));
    Score beta = at_most_inf(previous.saturating_add(delta));
    std::int16_t reduction = 0;

    Score score = negamax_root(iteration_depth, alpha, beta);
    if (aborted) {
        return Score(0);
    }
    while (true) {
        if (should_exit_search()) {
            return Score(0);
        }
        if (score <= alpha) {
            // Fail low: widen downwards, pull beta to the middle, full depth.
            alpha = at_least_minus_inf(alpha.saturating_sub(delta));
            beta = floor_midpoint(alpha, beta);
            reduction = 0;
        } else if (score < beta) {
            return score;
        } else {
            // Fail high: widen upwards and look one ply shallower each time.
            beta = at_most_inf(beta.saturating_add(delta));
            ++reduction;
        }
        delta = delta.saturating_add(delta);
        const int search_depth = iteration_depth - reduction;
        score = negamax_root(static_cast<std::int16_t>(search_depth < 1 ? 1 : search_depth), alpha, beta);
        if (aborted) {
            return Score(0);
        }
    }
}

}  // namespace quillmere_engine::search
