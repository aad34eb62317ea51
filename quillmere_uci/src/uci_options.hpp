#pragma once

// The engine's options, as one table: each entry is an option's name, its
// kind with the default and range, and what setting it does. The `uci`
// answer lists the table in order and `setoption` looks the name up in it;
// an option is added by adding its entry.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine.hpp"
#include "search_limits.hpp"
#include "strength.hpp"
#include "uci_option_config.hpp"

namespace quillmere_uci {

// What the options set that the command loop keeps itself (the table size
// and the thread count live in the engine).
struct LoopOptions {
    // The limits every `go` starts from: the lines to find, the move
    // overhead and the use of the tablebases, as the options set them.
    quillmere_engine::SearchLimits search;
    bool ponder = false;
    // Chess960: FENs are read as Chess960 positions (their castling field
    // may name the rooks' files) and castling is written as the king taking
    // its rook. Moves are read in either spelling whatever the option, and
    // FENs written in X-FEN, which is plain FEN for standard positions.
    bool chess960 = false;
    // Play below full strength (UCI_LimitStrength, UCI_Elo, Skill Level).
    Strength strength;
    // Every score in the info lines is followed by its win/draw/loss
    // chances (UCI_ShowWDL).
    bool show_wdl = false;

    friend bool operator==(const LoopOptions&, const LoopOptions&) = default;
};

// What applying an option acts on.
struct OptionTarget {
    quillmere_engine::Engine& engine;
    LoopOptions& loop;
};

struct Option {
    // A number within a range, read as decimal digits.
    struct Spin {
        std::int64_t default_value;
        std::int64_t min;
        std::int64_t max;
        void (*apply)(OptionTarget&, std::uint64_t);
    };
    // "true" or "false".
    struct Check {
        bool default_value;
        void (*apply)(OptionTarget&, bool);
    };
    // No value: setting it is the action.
    struct Button {
        void (*apply)(OptionTarget&);
    };
    // Any text, or none.
    struct String {
        std::string_view default_value;
        void (*apply)(OptionTarget&, const std::optional<std::string>&);
    };

    std::string_view name;
    std::variant<Spin, Check, Button, String> kind;
    // The protocol reads names in any case ("MultiPv", as Scid writes it);
    // an option marked so keeps its exact spelling (`Hash`, as it always
    // had).
    bool exact_case = false;

    // The declaration in the `uci` answer.
    [[nodiscard]] UCIOptionConfig declaration() const;
    // Whether a `setoption` name names this option.
    [[nodiscard]] bool named(std::string_view given) const;
};

// The options, in the order of the `uci` answer.
[[nodiscard]] std::span<const Option> options();

// The declarations, in the order of the `uci` answer.
[[nodiscard]] std::vector<UCIOptionConfig> option_declarations();

// A `setoption`: the value read as the option's kind requires and applied.
// A value that does not read is refused on standard error (see below) and
// nothing changes; a name that is no option is ignored.
void set_option(OptionTarget& target, std::string_view name, const std::optional<std::string>& value);

// The value of a numeric option: decimal digits with an optional leading
// "+", within the range. Otherwise none, after the error line on standard
// error ("Could not parse None as usize", "Could not parse Some("12x") as
// usize", "Invalid value for Hash: 0 (min=1, max=131072)").
[[nodiscard]] std::optional<std::uint64_t> read_spin(std::string_view name, const Option::Spin& spin,
                                                     const std::optional<std::string>& value);

// The value of a true/false option: "true" or "false". Otherwise none, after
// the error line ("Could not parse None as bool", "Could not parse
// Some("yes") as bool").
[[nodiscard]] std::optional<bool> read_check(const std::optional<std::string>& value);

// A text as a quoted literal: backslashes and double quotes escaped, tab,
// line feed and carriage return as \t, \n, \r, other control characters as
// \u{hex}.
[[nodiscard]] std::string quoted(std::string_view text);

}  // namespace quillmere_uci
