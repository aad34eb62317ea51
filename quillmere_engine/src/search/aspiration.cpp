/*
 * Searches the root in a narrow window around the previous score, widening it until a score lands
 * strictly inside or the search must stop. Each miss moves the failed bound outward and doubles
 * the step for the next one; shallow iterations take the full window instead.
 */
#include "search/search.hpp"

namespace quillmere_engine::search {

namespace {

Score at_least_minus_inf(Score s) { return s < -Score::INF ? -Score::INF : s; }
Score at_most_inf(Score s) { return s > Score::INF ? Score::INF : s; }

// The floor of the midpoint of two scores, without overflow.
Score floor_midpoint(Score a, Score b) {
    const std::int64_t sum = std::int64_t{a.raw()} + b.raw();
    // Division truncates toward zero, so negative sums are rounded down by hand: -3 gives -2.
    return Score(static_cast<std::int32_t>(sum >= 0 ? sum / 2 : -((-sum + 1) / 2)));
}

}  // namespace

AspirationWindow::AspirationWindow(Score previous)
    : alpha(at_least_minus_inf(previous.saturating_sub(Score(constants::ASPIRATION_DELTA)))),
      beta(at_most_inf(previous.saturating_add(Score(constants::ASPIRATION_DELTA)))),
      delta(constants::ASPIRATION_DELTA) {}

void AspirationWindow::fail_low() {
    alpha = at_least_minus_inf(alpha.saturating_sub(delta));
    // Needs the alpha just lowered: from -20 to 20 with a step of 20, the window becomes -40 to
    // -10.
    beta = floor_midpoint(alpha, beta);
    reduction = 0;
    delta = delta.saturating_add(delta);
}

void AspirationWindow::fail_high() {
    beta = at_most_inf(beta.saturating_add(delta));
    // Successive fail highs cost one ply each: iteration depth 10 is searched at 8 after two,
    // until a fail low restores it.
    ++reduction;
    delta = delta.saturating_add(delta);
}

std::int16_t AspirationWindow::depth_for(std::int16_t iteration_depth) const {
    const int d = iteration_depth - reduction;
    return static_cast<std::int16_t>(d < 1 ? 1 : d);
}

Score SearchContext::aspiration_search(Score previous, std::int16_t iteration_depth) {
    if (iteration_depth < constants::ASPIRATION_MIN_DEPTH) {
        return negamax_root(iteration_depth, -Score::INF, Score::INF);
    }
    AspirationWindow window(previous);
    Score score = negamax_root(iteration_depth, window.alpha, window.beta);
    while (!should_exit_search()) {
        if (score <= window.alpha) {
            window.fail_low();
        } else if (score < window.beta) {
            return score;
        } else {
            window.fail_high();
        }
        score = negamax_root(window.depth_for(iteration_depth), window.alpha, window.beta);
    }
    return Score(0);  // a stopped iteration's score is never used
}

}  // namespace quillmere_engine::search
