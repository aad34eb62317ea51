#include "parsing/parsing.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "parsing/info.hpp"
#include "parsing/option.hpp"
#include "parsing/position.hpp"
#include "util/utf8.hpp"

namespace quillmere_uci::parsing {

namespace {

using quillmere_core::util::trim_unicode_whitespace;

// ---- go ----

// The parameters of `go` as read, before they are turned into a time and a
// search control. A negative millisecond value means that time is used up
// and is kept as zero.
struct GoParameters {
    std::vector<UCIMove> searchmoves;
    bool ponder = false;
    std::optional<std::chrono::milliseconds> wtime;
    std::optional<std::chrono::milliseconds> btime;
    std::optional<std::chrono::milliseconds> winc;
    std::optional<std::chrono::milliseconds> binc;
    std::optional<std::uint32_t> movestogo;
    std::optional<std::uint32_t> depth;
    std::optional<std::uint64_t> nodes;
    std::optional<std::uint32_t> mate;
    std::optional<std::chrono::milliseconds> movetime;
    bool infinite = false;
};

using Rest = std::optional<std::string_view>;

Rest searchmoves_parameter(std::string_view input, GoParameters& go) {
    while (const auto move = token_uci_move(input)) {
        go.searchmoves.push_back(move->value);
        input = move->rest;
    }
    return input;
}

template <bool GoParameters::*Flag>
Rest flag_parameter(std::string_view input, GoParameters& go) {
    go.*Flag = true;
    return input;
}

template <std::optional<std::chrono::milliseconds> GoParameters::*Field>
Rest millis_parameter(std::string_view input, GoParameters& go) {
    const auto millis = number_token<std::int64_t>(input);
    if (!millis) {
        return std::nullopt;
    }
    go.*Field = std::chrono::milliseconds(std::max<std::int64_t>(millis->value, 0));
    return millis->rest;
}

// In the order the parameters are tried.
constexpr std::array<UnorderedItem<GoParameters>, 12> GO_PARAMETERS{{
    {"searchmoves", searchmoves_parameter},
    {"ponder", flag_parameter<&GoParameters::ponder>},
    {"wtime", millis_parameter<&GoParameters::wtime>},
    {"btime", millis_parameter<&GoParameters::btime>},
    {"winc", millis_parameter<&GoParameters::winc>},
    {"binc", millis_parameter<&GoParameters::binc>},
    {"movestogo", number_field<&GoParameters::movestogo>},
    {"depth", number_field<&GoParameters::depth>},
    {"nodes", number_field<&GoParameters::nodes>},
    {"mate", number_field<&GoParameters::mate>},
    {"movetime", millis_parameter<&GoParameters::movetime>},
    {"infinite", flag_parameter<&GoParameters::infinite>},
}};

// The first rule that applies: infinite, a move time, any clock item,
// ponder, else none.
std::optional<UCITimeControl> time_control_of(const GoParameters& go) {
    if (go.infinite) {
        return UCITimeControl{UCITimeControl::Infinite{}};
    }
    if (go.movetime) {
        return UCITimeControl{UCITimeControl::MoveTime{*go.movetime}};
    }
    if (go.movestogo || go.wtime || go.btime || go.winc || go.binc) {
        return UCITimeControl{
            UCITimeControl::TimeLeft{go.wtime, go.btime, go.winc, go.binc, go.movestogo}};
    }
    if (go.ponder) {
        return UCITimeControl{UCITimeControl::Ponder{}};
    }
    return std::nullopt;
}

// ---- the command table ----

// A command's parser gets what follows its keyword, and the search for an
// option's "type" that is kept for the whole line (see option_body_in_line).
using CommandParser = ParseResult<UCIMessage> (*)(std::string_view after_keyword, TokenTagSearch& option_type);

// A keyword with no body ignores what follows it.
template <typename Case>
ParseResult<UCIMessage> no_body(std::string_view input, TokenTagSearch&) {
    return Parsed<UCIMessage>{input, UCIMessage{Case{}}};
}

// A keyword whose body yields the message case itself, or its payload.
template <typename Case, auto Body>
ParseResult<UCIMessage> with_body(std::string_view input, TokenTagSearch& option_type) {
    auto parsed = [&] {
        if constexpr (std::is_invocable_v<decltype(Body), std::string_view, TokenTagSearch&>) {
            return Body(input, option_type);
        } else {
            return Body(input);
        }
    }();
    if (!parsed) {
        return std::nullopt;
    }
    return Parsed<UCIMessage>{parsed->rest, UCIMessage{Case{std::move(parsed->value)}}};
}

struct Command {
    std::string_view keyword;
    CommandParser parse;
};

using M = UCIMessage;

// The three groups in the order they are tried: commands to the engine,
// console commands, messages from an engine. "m" and "u" are input-only
// short forms of "makemove" and "undomove".
constexpr std::array<Command, 25> COMMANDS{{
    {"uci", no_body<M::Uci>},
    {"debug", with_body<M::Debug, debug_body>},
    {"isready", no_body<M::IsReady>},
    {"setoption", with_body<M::SetOption, set_option_body>},
    {"ucinewgame", no_body<M::UCINewGame>},
    {"position", with_body<M::Position, position_body>},
    {"go", with_body<M::Go, go_body>},
    {"stop", no_body<M::Stop>},
    {"ponderhit", no_body<M::PonderHit>},
    {"quit", no_body<M::Quit>},

    {"d", no_body<M::D>},
    {"ttentry", no_body<M::TTEntry>},
    {"makemove", with_body<M::MakeMove, make_move_body>},
    {"m", with_body<M::MakeMove, make_move_body>},
    {"undomove", no_body<M::UndoMove>},
    {"u", no_body<M::UndoMove>},
    {"getpv", no_body<M::GetPV>},
    {"eval", no_body<M::Eval>},
    {"bench", with_body<M::Bench, bench_body>},

    {"id", with_body<M::Id, id_body>},
    {"uciok", no_body<M::UciOk>},
    {"readyok", no_body<M::ReadyOk>},
    {"bestmove", with_body<M::BestMove, best_move_body>},
    {"info", with_body<M::Info, info_body>},
    {"option", with_body<M::Option, option_body_in_line>},
}};

}  // namespace

ParseResult<UCIMessage> uci_message(std::string_view line) {
    std::string_view input = trim_unicode_whitespace(line);
    // Every "option" word up to the first "type" after it would search the
    // same words for it; kept for the line, that stretch is read once.
    TokenTagSearch option_type("type");
    for (;;) {
        if (auto parsed = command(input, option_type)) {
            return parsed;
        }
        const auto skipped = token(input);
        if (!skipped) {
            return std::nullopt;
        }
        input = skipped->rest;
    }
}

ParseResult<UCIMessage> command(std::string_view input, TokenTagSearch& option_type) {
    const auto word = token(input);
    if (!word) {
        return std::nullopt;
    }
    // The keywords are distinct, so only the alternative named by the word
    // can match; when its body fails, nothing matches here.
    for (const Command& candidate : COMMANDS) {
        if (candidate.keyword == word->value) {
            return candidate.parse(word->rest, option_type);
        }
    }
    return std::nullopt;
}

ParseResult<UCIMessage::Debug> debug_body(std::string_view input) {
    const auto word = token(input);
    const bool on = !word || word->value == "on";
    return Parsed<UCIMessage::Debug>{input.substr(input.size()), UCIMessage::Debug{on}};
}

ParseResult<UCIMessage::SetOption> set_option_body(std::string_view input) {
    const auto name_tag = token_tag(input, "name");
    if (!name_tag) {
        return std::nullopt;
    }
    if (const auto name = text_until_token_tag(name_tag->rest, "value")) {
        const auto value = token_tag_rest(name->rest, "value");
        return Parsed<UCIMessage::SetOption>{
            value->rest, UCIMessage::SetOption{std::string(name->value), std::string(value->value)}};
    }
    const std::string_view rest = name_tag->rest;
    return Parsed<UCIMessage::SetOption>{
        rest.substr(rest.size()),
        UCIMessage::SetOption{std::string(trim_unicode_whitespace(rest)), std::nullopt}};
}

ParseResult<UCIMessage::Go> go_body(std::string_view input) {
    GoParameters go;
    const std::string_view rest = parse_unordered(input, go, GO_PARAMETERS);
    UCIMessage::Go message{
        UCISearchControl::from_raw(std::move(go.searchmoves), go.mate, go.depth, go.nodes),
        time_control_of(go)};
    return Parsed<UCIMessage::Go>{rest, std::move(message)};
}

ParseResult<UCIMessage::MakeMove> make_move_body(std::string_view input) {
    if (const auto move = token_uci_move(input)) {
        return Parsed<UCIMessage::MakeMove>{move->rest, UCIMessage::MakeMove{move->value}};
    }
    return Parsed<UCIMessage::MakeMove>{input, UCIMessage::MakeMove{std::nullopt}};
}

ParseResult<UCIMessage::Bench> bench_body(std::string_view input) {
    if (const auto depth_tag = token_tag(input, "depth")) {
        if (const auto depth = number_token<std::uint32_t>(depth_tag->rest)) {
            return Parsed<UCIMessage::Bench>{depth->rest, UCIMessage::Bench{depth->value}};
        }
    }
    return Parsed<UCIMessage::Bench>{input, UCIMessage::Bench{std::nullopt}};
}

ParseResult<UCIMessage::Id> id_body(std::string_view input) {
    if (const auto name = token_tag_rest(input, "name")) {
        return Parsed<UCIMessage::Id>{name->rest,
                                      UCIMessage::Id{std::string(name->value), std::nullopt}};
    }
    if (const auto author = token_tag_rest(input, "author")) {
        return Parsed<UCIMessage::Id>{author->rest,
                                      UCIMessage::Id{std::nullopt, std::string(author->value)}};
    }
    return std::nullopt;
}

ParseResult<UCIMessage::BestMove> best_move_body(std::string_view input) {
    const auto best = token_uci_move(input);
    if (!best) {
        return std::nullopt;
    }
    if (const auto ponder_tag = token_tag(best->rest, "ponder")) {
        if (const auto ponder = token_uci_move(ponder_tag->rest)) {
            return Parsed<UCIMessage::BestMove>{ponder->rest,
                                                UCIMessage::BestMove{best->value, ponder->value}};
        }
    }
    return Parsed<UCIMessage::BestMove>{best->rest, UCIMessage::BestMove{best->value, std::nullopt}};
}

}  // namespace quillmere_uci::parsing
