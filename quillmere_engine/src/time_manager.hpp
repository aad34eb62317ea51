#pragma once

// Turns a search's clock into a soft bound (start no further iteration
// after it) and a hard bound (stop the node search), and answers both
// questions. The node and depth limits are the search limits' own.

#include <chrono>
#include <cstdint>
#include <optional>

#include "search_limits.hpp"

namespace quillmere_engine::time_manager {

// Duration arithmetic as the time manager does it: fractions go through
// double-precision seconds and back to the nearest nanosecond; sums and
// integer multiples stick at the largest duration instead of overflowing,
// so an absurd clock from a GUI means "no time limit" rather than a fault.
namespace duration {

[[nodiscard]] double seconds(Duration d);
// None for a negative, non-finite or unrepresentable value.
[[nodiscard]] std::optional<Duration> from_seconds(double seconds);
[[nodiscard]] Duration scale(Duration d, double factor);
[[nodiscard]] Duration saturating_add(Duration a, Duration b);
[[nodiscard]] Duration saturating_sub(Duration a, Duration b);  // never below zero

}  // namespace duration

class TimeManager {
public:
    using Clock = std::chrono::steady_clock;

    // The first depth whose soft bound the effort factor scales.
    static constexpr std::int32_t EFFORT_MIN_DEPTH = 10;

    // Computes the bounds and starts the clock. The limits' move overhead is
    // taken off both bounds of every clock search, for the time it takes the
    // move to reach the GUI; a fixed move time gives up at most a fifth of
    // itself to it.
    explicit TimeManager(const SearchLimits& limits);

    // Whether the soft bound after an iteration of `depth` has passed: no
    // further iteration should start.
    [[nodiscard]] bool soft_bound_passed(std::int32_t depth) const { return elapsed() >= soft_bound_at(depth); }

    // Whether the hard time bound has passed. The node search looks at the
    // clock every so many nodes (a fraction of a millisecond).
    [[nodiscard]] bool out_of_time() const { return elapsed() >= hard_bound_; }

    // The bounds count from this moment on (a ponder search's `ponderhit`).
    void restart(Clock::time_point from) { start_ = from; }

    // The soft bound after an iteration of `depth`: from depth 10 on it is
    // scaled by 2.0 - 1.5 * effort_factor (the largest duration when that
    // is out of range).
    [[nodiscard]] Duration soft_bound_at(std::int32_t depth) const;

    [[nodiscard]] Duration elapsed() const { return Clock::now() - start_; }
    // The moment the hard bound passes (the clock's last moment for none).
    [[nodiscard]] Clock::time_point deadline() const {
        return hard_bound_ >= Clock::time_point::max() - start_ ? Clock::time_point::max() : start_ + hard_bound_;
    }
    [[nodiscard]] Duration soft_bound() const { return soft_bound_; }
    [[nodiscard]] Duration hard_bound() const { return hard_bound_; }

    // The share of the search's nodes spent below the best root move; from
    // depth 10 on it scales the soft bound by 2.0 - 1.5 * effort_factor.
    double effort_factor = 1.0;

private:
    Clock::time_point start_;
    Duration soft_bound_;
    Duration hard_bound_;
};

}  // namespace quillmere_engine::time_manager

namespace quillmere_engine {
using time_manager::TimeManager;
}  // namespace quillmere_engine
