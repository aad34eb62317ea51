#pragma once

// What a search may spend: the clock situation and the node and depth
// limits, as the command layer builds them from a `go` command.

#include <chrono>
#include <cstdint>
#include <limits>
#include <variant>

namespace quillmere_engine {

using Duration = std::chrono::nanoseconds;

struct TimeLimit {
    // No time limit.
    struct Infinite {
        friend bool operator==(const Infinite&, const Infinite&) = default;
    };
    // Think exactly this long.
    struct FixedTime {
        Duration time;
        friend bool operator==(const FixedTime&, const FixedTime&) = default;
    };
    // The side to move's clock, no move count given.
    struct Clock {
        Duration remaining;
        Duration increment;
        friend bool operator==(const Clock&, const Clock&) = default;
    };
    // The clock with the moves left to the next time control.
    struct ClockWithMovesToGo {
        Duration remaining;
        Duration increment;
        std::uint32_t moves_to_go;
        friend bool operator==(const ClockWithMovesToGo&, const ClockWithMovesToGo&) = default;
    };

    std::variant<Infinite, FixedTime, Clock, ClockWithMovesToGo> value;

    friend bool operator==(const TimeLimit&, const TimeLimit&) = default;
};

struct SearchLimits {
    static constexpr std::uint64_t NO_NODE_LIMIT = std::numeric_limits<std::uint64_t>::max();
    static constexpr std::int16_t NO_DEPTH_LIMIT = 32767;
    static constexpr Duration DEFAULT_MOVE_OVERHEAD = std::chrono::milliseconds(15);

    TimeLimit time_limit{TimeLimit::Infinite{}};
    std::uint64_t max_nodes = NO_NODE_LIMIT;
    std::int16_t max_depth = NO_DEPTH_LIMIT;
    // Taken off both time bounds of every timed search: what it costs the
    // move to reach the GUI and the GUI to stop the clock.
    Duration move_overhead = DEFAULT_MOVE_OVERHEAD;

    // Nothing but `stop` ends such a search.
    [[nodiscard]] bool unlimited() const {
        return std::holds_alternative<TimeLimit::Infinite>(time_limit.value) && max_nodes == NO_NODE_LIMIT &&
               max_depth == NO_DEPTH_LIMIT;
    }

    friend bool operator==(const SearchLimits&, const SearchLimits&) = default;
};

}  // namespace quillmere_engine
