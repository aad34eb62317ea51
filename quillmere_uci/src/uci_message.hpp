#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "board/uci_move.hpp"
#include "uci_info.hpp"
#include "uci_option_config.hpp"
#include "uci_position.hpp"
#include "uci_search_control.hpp"
#include "uci_time_control.hpp"
#include "util/result.hpp"

namespace quillmere_uci {

using quillmere_core::board::UCIMove;

// One protocol line, in either direction, or one of the console commands.
// It owns all of its data: nothing refers back to the text it was parsed
// from.
struct UCIMessage {
    // GUI to engine.
    struct Uci {
        friend bool operator==(const Uci&, const Uci&) = default;
    };
    struct Debug {
        bool on;
        friend bool operator==(const Debug&, const Debug&) = default;
    };
    struct IsReady {
        friend bool operator==(const IsReady&, const IsReady&) = default;
    };
    struct SetOption {
        std::string name;
        std::optional<std::string> value;
        friend bool operator==(const SetOption&, const SetOption&) = default;
    };
    struct UCINewGame {
        friend bool operator==(const UCINewGame&, const UCINewGame&) = default;
    };
    struct Position {
        UCIPosition position;
        // Why the line did not read in full, for standard error ("Could not
        // read position: zzzz is not a move"); none when it did. A line cut
        // short means a position other than the one it names, so it is
        // refused. `position` holds what was read before: the base and the
        // moves up to the first word that did not read; when the base
        // itself did not read (`base_read` false) it is the bare start
        // position and stands for nothing. The text of the message is that
        // of what was read.
        std::optional<std::string> unreadable = std::nullopt;
        bool base_read = true;
        friend bool operator==(const Position&, const Position&) = default;
    };
    struct Go {
        std::optional<UCISearchControl> search_control = std::nullopt;
        std::optional<UCITimeControl> time_control = std::nullopt;
        // The word "ponder" was given. It stands beside the clocks ("go
        // ponder wtime 1000 btime 1000" is a TimeLeft search that ponders);
        // alone it is also the Ponder time control.
        bool ponder = false;
        // "go perft N": count the leaf nodes N plies deep instead of
        // searching.
        std::optional<std::uint32_t> perft = std::nullopt;
        // One line for standard error per value that could not be read,
        // naming the keyword, the value and how it was read instead
        // ("Could not read go value: wtime 100.5 (read as 0)"). The text of
        // the message is that of the reading, so it reads back without them.
        std::vector<std::string> unreadable = {};
        friend bool operator==(const Go&, const Go&) = default;
    };
    struct Stop {
        friend bool operator==(const Stop&, const Stop&) = default;
    };
    struct PonderHit {
        friend bool operator==(const PonderHit&, const PonderHit&) = default;
    };
    struct Quit {
        friend bool operator==(const Quit&, const Quit&) = default;
    };

    // Engine to GUI.
    struct Id {
        std::optional<std::string> name;
        std::optional<std::string> author;
        friend bool operator==(const Id&, const Id&) = default;
    };
    struct UciOk {
        friend bool operator==(const UciOk&, const UciOk&) = default;
    };
    struct ReadyOk {
        friend bool operator==(const ReadyOk&, const ReadyOk&) = default;
    };
    struct BestMove {
        UCIMove best_move;
        std::optional<UCIMove> ponder;
        friend bool operator==(const BestMove&, const BestMove&) = default;
    };
    struct Info {
        UCIInfo info;
        friend bool operator==(const Info&, const Info&) = default;
    };
    struct Option {
        UCIOptionConfig config;
        friend bool operator==(const Option&, const Option&) = default;
    };

    // Console commands.
    struct D {
        friend bool operator==(const D&, const D&) = default;
    };
    struct TTEntry {
        friend bool operator==(const TTEntry&, const TTEntry&) = default;
    };
    struct MakeMove {
        std::optional<UCIMove> move;  // none: play the move stored for the position
        friend bool operator==(const MakeMove&, const MakeMove&) = default;
    };
    struct UndoMove {
        friend bool operator==(const UndoMove&, const UndoMove&) = default;
    };
    struct GetPV {
        friend bool operator==(const GetPV&, const GetPV&) = default;
    };
    struct Eval {
        friend bool operator==(const Eval&, const Eval&) = default;
    };
    struct Bench {
        std::optional<std::uint32_t> depth;
        friend bool operator==(const Bench&, const Bench&) = default;
    };
    // The evaluation's terms, one row each, with the phase and the total.
    struct EvalTable {
        friend bool operator==(const EvalTable&, const EvalTable&) = default;
    };
    // How the binary was built.
    struct Compiler {
        friend bool operator==(const Compiler&, const Compiler&) = default;
    };

    using Variant = std::variant<Uci, Debug, IsReady, SetOption, UCINewGame, Position, Go, Stop,
                                 PonderHit, Quit, Id, UciOk, ReadyOk, BestMove, Info, Option, D,
                                 TTEntry, MakeMove, UndoMove, GetPV, Eval, Bench, EvalTable, Compiler>;

    Variant value;

    // `id` with only a name, or only an author.
    [[nodiscard]] static UCIMessage id_name(std::string_view name);
    [[nodiscard]] static UCIMessage id_author(std::string_view author);

    friend bool operator==(const UCIMessage&, const UCIMessage&) = default;
};

// The message as one protocol line, without the line terminator.
[[nodiscard]] std::string to_string(const UCIMessage& message);

}  // namespace quillmere_uci
