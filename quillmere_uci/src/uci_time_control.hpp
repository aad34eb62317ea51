#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace quillmere_uci {

// The clock situation a `go` command describes.
struct UCITimeControl {
    // Search until `stop`.
    struct Infinite {
        friend bool operator==(const Infinite&, const Infinite&) = default;
    };
    // Think exactly this long.
    struct MoveTime {
        std::chrono::milliseconds time;
        friend bool operator==(const MoveTime&, const MoveTime&) = default;
    };
    // The clocks; any item may be missing.
    struct TimeLeft {
        std::optional<std::chrono::milliseconds> white_time;
        std::optional<std::chrono::milliseconds> black_time;
        std::optional<std::chrono::milliseconds> white_increment;
        std::optional<std::chrono::milliseconds> black_increment;
        std::optional<std::uint32_t> moves_to_go;
        friend bool operator==(const TimeLeft&, const TimeLeft&) = default;
    };
    // A pondering search.
    struct Ponder {
        friend bool operator==(const Ponder&, const Ponder&) = default;
    };

    std::variant<Infinite, MoveTime, TimeLeft, Ponder> value;

    friend bool operator==(const UCITimeControl&, const UCITimeControl&) = default;
};

// "infinite", "ponder", "movetime 5000", or the present clock items
// ("wtime 60000 btime 58000 winc 1000 binc 1000 movestogo 20"; empty when
// none is present).
[[nodiscard]] std::string to_string(const UCITimeControl& time_control);

}  // namespace quillmere_uci
