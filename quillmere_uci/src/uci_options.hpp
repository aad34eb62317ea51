#pragma once

// The engine's options: their declarations in the `uci` answer, and the
// reading of the values `setoption` gives them, with the error lines for
// values that do not read.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "search_limits.hpp"
#include "uci_option_config.hpp"

namespace quillmere_uci {

// A numeric option: its name, default and range.
struct SpinOption {
    std::string_view name;
    std::int64_t default_value;
    std::int64_t min;
    std::int64_t max;
};

inline constexpr SpinOption HASH_OPTION{"Hash", 32, 1, 131072};
inline constexpr SpinOption THREADS_OPTION{"Threads", 1, 1, 1024};
inline constexpr SpinOption MULTIPV_OPTION{"MultiPV", 1, 1, 256};
inline constexpr SpinOption MOVE_OVERHEAD_OPTION{"Move Overhead", 15, 0, 5000};
inline constexpr std::string_view PONDER_OPTION = "Ponder";
inline constexpr std::string_view CLEAR_HASH_OPTION = "Clear Hash";
inline constexpr std::string_view CHESS960_OPTION = "UCI_Chess960";
// The Syzygy tablebases: the folders of the tables, separated by ':'
// (setting it loads them), the depth a node needs left to be probed, whether
// the 50-move rule counts, and the most pieces a probed position may have.
inline constexpr std::string_view SYZYGY_PATH_OPTION = "SyzygyPath";
inline constexpr SpinOption SYZYGY_PROBE_DEPTH_OPTION{
    "SyzygyProbeDepth", quillmere_engine::TablebaseLimits::DEFAULT_PROBE_DEPTH, 1, 100};
inline constexpr std::string_view SYZYGY_50_MOVE_RULE_OPTION = "Syzygy50MoveRule";
inline constexpr SpinOption SYZYGY_PROBE_LIMIT_OPTION{
    "SyzygyProbeLimit", quillmere_engine::TablebaseLimits::DEFAULT_PROBE_LIMIT, 0, 7};

// What the options set that the command loop keeps itself (the table size
// and the thread count live in the engine).
struct LoopOptions {
    std::uint32_t multipv = static_cast<std::uint32_t>(MULTIPV_OPTION.default_value);
    bool ponder = false;
    std::chrono::milliseconds move_overhead{MOVE_OVERHEAD_OPTION.default_value};
    // Chess960: FENs are read as Chess960 positions (their castling field
    // may name the rooks' files) and castling is written as the king taking
    // its rook. Moves are read in either spelling whatever the option, and
    // FENs written in X-FEN, which is plain FEN for standard positions.
    bool chess960 = false;
    // How searches use the tablebases (the tables themselves live in the
    // engine).
    quillmere_engine::TablebaseLimits tablebase;
};

// The name a `setoption` gives, compared with an option's name without
// regard to case, as the protocol reads names.
struct OptionName {
    std::string_view text;

    [[nodiscard]] friend bool operator==(OptionName given, std::string_view name) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return given.text.size() == name.size() &&
               std::equal(name.begin(), name.end(), given.text.begin(),
                          [&](char a, char b) { return lower(a) == lower(b); });
    }
};

// The declarations, in the order of the `uci` answer.
[[nodiscard]] std::vector<UCIOptionConfig> option_declarations();

// The value of a numeric option: decimal digits with an optional leading
// "+", within the range. Otherwise none, after the error line on standard
// error ("Could not parse None as usize", "Could not parse Some("12x") as
// usize", "Invalid value for Hash: 0 (min=1, max=131072)").
[[nodiscard]] std::optional<std::uint64_t> read_spin(const SpinOption& option, const std::optional<std::string>& value);

// The value of a true/false option: "true" or "false". Otherwise none, after
// the error line ("Could not parse None as bool", "Could not parse
// Some("yes") as bool").
[[nodiscard]] std::optional<bool> read_check(const std::optional<std::string>& value);

// A text as a quoted literal: backslashes and double quotes escaped, tab,
// line feed and carriage return as \t, \n, \r, other control characters as
// \u{hex}.
[[nodiscard]] std::string quoted(std::string_view text);

}  // namespace quillmere_uci
