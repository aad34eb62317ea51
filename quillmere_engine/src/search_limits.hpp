#pragma once

// What a search may spend: the clock situation and the node and depth
// limits, as the command layer builds them from a `go` command.

#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <variant>
#include <vector>

#include "board/move_repr.hpp"
#include "score.hpp"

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

// How the search uses the Syzygy tables that are loaded (the options
// SyzygyProbeDepth, Syzygy50MoveRule and SyzygyProbeLimit).
struct TablebaseLimits {
    // Nodes below the root are probed with at least this much depth left.
    std::uint32_t probe_depth = 1;
    // Cursed wins and blessed losses count as the draws the 50-move rule
    // makes them.
    bool rule50 = true;
    // Positions of more pieces than this are not probed (0: none is).
    std::uint32_t probe_limit = 7;

    friend bool operator==(const TablebaseLimits&, const TablebaseLimits&) = default;
};

struct SearchLimits {
    static constexpr std::uint64_t NO_NODE_LIMIT = std::numeric_limits<std::uint64_t>::max();
    static constexpr std::int16_t NO_DEPTH_LIMIT = 32767;

    TimeLimit time_limit{TimeLimit::Infinite{}};
    std::uint64_t max_nodes = NO_NODE_LIMIT;
    std::int16_t max_depth = NO_DEPTH_LIMIT;
    // The time limit holds only from `ponderhit` on.
    bool ponder = false;
    // End as soon as a mate in this many moves or fewer is proven.
    std::optional<std::uint32_t> mate{};
    // Only these root moves are searched (all when empty).
    std::vector<quillmere_core::board::Move> search_moves{};
    // How many principal variations each iteration finds, best first.
    std::uint32_t multipv = 1;
    // Taken off both time bounds of every timed search: what it costs the
    // move to reach the GUI and the GUI to stop the clock.
    Duration move_overhead = std::chrono::milliseconds(15);
    // The use of the tablebases.
    TablebaseLimits tablebase{};
    // A search of a clock or a move time that is done before this share of
    // its soft time bound has passed (one held to a node budget, to play
    // below full strength) plays its move only then, unless stopped. 0: at
    // once.
    double think_share = 0.0;

    // Neither a clock nor a node or depth limit ends such a search: only
    // `stop` does (or the mate it looks for, when it is given one).
    [[nodiscard]] bool unlimited() const {
        return std::holds_alternative<TimeLimit::Infinite>(time_limit.value) && max_nodes == NO_NODE_LIMIT &&
               max_depth == NO_DEPTH_LIMIT;
    }

    // Whether an iteration of `depth` is the last the depth limit allows.
    [[nodiscard]] bool depth_reached(std::int32_t depth) const { return depth >= max_depth; }
    // Whether the search's nodes have reached the node limit.
    [[nodiscard]] bool nodes_reached(std::uint64_t nodes) const { return nodes >= max_nodes; }

    // The limits of the helpers beside a search of these limits: the same
    // root moves, depth and node limits and use of the tablebases, one line,
    // no clock (the main search owns the clock and stops them).
    [[nodiscard]] SearchLimits for_helpers() const {
        SearchLimits helper;
        helper.max_nodes = max_nodes;
        helper.max_depth = max_depth;
        helper.search_moves = search_moves;
        helper.tablebase = tablebase;
        return helper;
    }

    // Whether the score proves the mate that `mate` asks for.
    [[nodiscard]] bool mate_proven(Score score) const {
        const auto mate_in = score.as_mate_in();
        return mate && mate_in && *mate_in > 0 && static_cast<std::uint32_t>(*mate_in) <= *mate;
    }

    friend bool operator==(const SearchLimits&, const SearchLimits&) = default;
};

}  // namespace quillmere_engine
