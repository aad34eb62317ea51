#include "time_manager.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <variant>

namespace quillmere_engine::time_manager {

namespace duration {

namespace {

constexpr std::int64_t NANOS_PER_SECOND = 1'000'000'000;

}  // namespace

double seconds(Duration d) {
    const std::int64_t n = d.count();
    return static_cast<double>(n / NANOS_PER_SECOND) + static_cast<double>(n % NANOS_PER_SECOND) / 1e9;
}

std::optional<Duration> from_seconds(double seconds) {
    const double nanos = std::round(seconds * 1e9);
    // 2^63 is the first value beyond the range; doubles represent it exactly.
    if (!std::isfinite(nanos) || nanos < 0 || nanos >= 9223372036854775808.0) {
        return std::nullopt;
    }
    return Duration(static_cast<std::int64_t>(nanos));
}

Duration scale(Duration d, double factor) { return from_seconds(seconds(d) * factor).value_or(Duration::max()); }

Duration saturating_add(Duration a, Duration b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a.count(), b.count(), &sum)) {
        return Duration::max();
    }
    return Duration(sum);
}

Duration saturating_sub(Duration a, Duration b) { return a > b ? a - b : Duration(0); }

}  // namespace duration

namespace {

using duration::saturating_add;
using duration::scale;

// The share of the increment counted as available for this move.
constexpr double INCREMENT_SHARE = 0.75;
// What the clock keeps after a move: this many increments or this share of
// the clock, whichever is larger...
constexpr double RESERVE_INCREMENTS = 3.0;
constexpr double RESERVE_SHARE = 0.2;
// ...but a move may always spend this share of the clock.
constexpr double LEAST_SPENDABLE_SHARE = 0.2;

struct Bounds {
    Duration soft;
    Duration hard;
};

// The time this move may use without leaving the clock below its reserve.
// The reserve keeps one slow move (a busy machine, a slow GUI) from losing
// on time when the engine lives on its increment, and keeps the last moves
// before a control from spending the whole clock. The least spendable share
// matters only while the clock holds less than 3.75 increments, at the
// start of a control whose base time is small next to its increment: there
// the engine spends a fifth of the clock instead of nothing, and the
// increments soon build the reserve up. Once there, a clock that lives on
// its increment stays above four increments.
Duration spendable(Duration remaining, Duration increment) {
    const Duration reserve = std::max(scale(increment, RESERVE_INCREMENTS), scale(remaining, RESERVE_SHARE));
    return std::max(duration::saturating_sub(remaining, reserve), scale(remaining, LEAST_SPENDABLE_SHARE));
}

// Both bounds held to what the move may spend. A clock and increment whose
// sum sticks at the largest duration are no time limit and keep no reserve.
Bounds within_reserve(Bounds bounds, Duration remaining, Duration increment) {
    if (saturating_add(remaining, increment) == Duration::max()) {
        return bounds;
    }
    const Duration most = spendable(remaining, increment);
    return {std::min(bounds.soft, most), std::min(bounds.hard, most)};
}

// The sudden-death clock: a thirtieth of what is left (soft), a fifth
// (hard), each on top of the increment share.
Bounds clock_bounds(Duration remaining, Duration increment) {
    const Duration increment_share = scale(increment, INCREMENT_SHARE);
    const Duration pool = saturating_add(remaining, increment_share);
    const Bounds bounds{saturating_add(increment_share, pool / 30), saturating_add(increment_share, scale(pool, 0.2))};
    return within_reserve(bounds, remaining, increment);
}

// A known number of moves to the next control: the clock split evenly, 0.8
// of a share as the soft bound and four shares as the hard one.
Bounds moves_to_go_bounds(Duration remaining, Duration increment, std::uint32_t moves_to_go) {
    const Duration per_move = saturating_add(remaining / moves_to_go, scale(increment, INCREMENT_SHARE));
    const Duration four = per_move > Duration::max() / 4 ? Duration::max() : per_move * 4;
    return within_reserve({scale(per_move, 0.8), four}, remaining, increment);
}

Bounds bounds_of(const TimeLimit& limit) {
    return std::visit(
        [](const auto& l) -> Bounds {
            using T = std::decay_t<decltype(l)>;
            if constexpr (std::is_same_v<T, TimeLimit::Infinite>) {
                return {Duration::max(), Duration::max()};
            } else if constexpr (std::is_same_v<T, TimeLimit::FixedTime>) {
                return {l.time, l.time};
            } else if constexpr (std::is_same_v<T, TimeLimit::Clock>) {
                return clock_bounds(l.remaining, l.increment);
            } else if (l.moves_to_go == 0) {
                // A count of zero says nothing: treat it as a plain clock.
                return clock_bounds(l.remaining, l.increment);
            } else {
                return moves_to_go_bounds(l.remaining, l.increment, l.moves_to_go);
            }
        },
        limit.value);
}

// The most of a fixed move time kept back for the move's way to the GUI.
constexpr double FIXED_TIME_MOST_KEPT_BACK = 0.2;

// What a timed search keeps back of its bounds for the move's way to the
// GUI. A clock keeps the whole move overhead: a move that arrives late loses
// the game. A fixed move time is mostly a quick look at a position (bots,
// scripts, analysis at 10 ms a move), which the whole overhead would leave
// nearly unsearched: it keeps at most a fifth of that time back.
Duration overhead_kept_back(const SearchLimits& limits) {
    if (const auto* fixed = std::get_if<TimeLimit::FixedTime>(&limits.time_limit.value)) {
        return std::min(limits.move_overhead, scale(fixed->time, FIXED_TIME_MOST_KEPT_BACK));
    }
    return limits.move_overhead;
}

}  // namespace

TimeManager::TimeManager(const SearchLimits& limits) {
    const Bounds bounds = bounds_of(limits.time_limit);
    if (std::holds_alternative<TimeLimit::Infinite>(limits.time_limit.value)) {
        soft_bound_ = bounds.soft;
        hard_bound_ = bounds.hard;
    } else {
        const Duration kept_back = overhead_kept_back(limits);
        soft_bound_ = duration::saturating_sub(bounds.soft, kept_back);
        hard_bound_ = duration::saturating_sub(bounds.hard, kept_back);
    }
    start_ = Clock::now();
}

Duration TimeManager::soft_bound_at(std::int32_t depth) const {
    if (depth < EFFORT_MIN_DEPTH) {
        return soft_bound_;
    }
    // A best move that took most of the nodes is stable: stop sooner.
    return duration::scale(soft_bound_, 2.0 - 1.5 * effort_factor);
}

}  // namespace quillmere_engine::time_manager
