#include "parsing/parsing.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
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
// search control.
//
// A value that does not read (a fraction, an exponent, a sign where none
// is allowed, a negative time, a number too large for its field, or no
// value at all) must not lift the limit its keyword names: it is read as
// the most cautious limit of its kind, a time as 0 and a count as 1, and a
// line for standard error says so. A move count that does not read is left out, so the clock
// is spent as if no time were added later: any count, read wrongly, could
// only make the engine spend more than that.
struct GoParameters {
    std::vector<UCIMove> searchmoves;
    bool ponder = false;
    std::optional<std::chrono::milliseconds> wtime;
    std::optional<std::chrono::milliseconds> btime;
    std::optional<std::chrono::milliseconds> winc;
    std::optional<std::chrono::milliseconds> binc;
    std::optional<std::uint32_t> movestogo;
    bool movestogo_dropped = false;  // given, but it did not read
    std::optional<std::uint32_t> depth;
    std::optional<std::uint64_t> nodes;
    std::optional<std::uint32_t> mate;
    std::optional<std::chrono::milliseconds> movetime;
    bool infinite = false;
    std::optional<std::uint32_t> perft;
    std::vector<std::string> unreadable;
};

using Rest = std::optional<std::string_view>;

// A keyword as a template argument, so that each parameter's reader can
// name it in its message.
template <std::size_t N>
struct Keyword {
    char text[N];
    constexpr Keyword(const char (&keyword)[N]) { std::copy_n(keyword, N, text); }
    [[nodiscard]] constexpr std::string_view view() const { return {text, N - 1}; }
};

[[nodiscard]] bool is_go_keyword(std::string_view word);

// The word after a keyword that takes a value. None when the line ends
// there or the next word is a keyword itself: then the value was left out,
// and that keyword is read next.
ParseResult<std::string_view> value_word(std::string_view input) {
    auto word = token(input);
    if (word && is_go_keyword(word->value)) {
        return std::nullopt;
    }
    return word;
}

std::string_view after(std::string_view input, const ParseResult<std::string_view>& value) {
    return value ? value->rest : input;
}

void report_unreadable(GoParameters& go, std::string_view keyword, const ParseResult<std::string_view>& value,
                       std::string_view reading) {
    std::string line = "Could not read go value: ";
    line += keyword;
    if (value) {
        line += ' ';
        line += value->value;
    } else {
        line += " without a value";
    }
    line += " (";
    line += reading;
    line += ')';
    go.unreadable.push_back(std::move(line));
}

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

// A time in milliseconds; one that does not read, or is negative, is used
// up.
template <Keyword Name, std::optional<std::chrono::milliseconds> GoParameters::*Field>
Rest millis_parameter(std::string_view input, GoParameters& go) {
    const auto value = value_word(input);
    auto millis = value ? parse_integer<std::int64_t>(value->value) : std::nullopt;
    if (millis && *millis < 0) {
        millis.reset();
    }
    if (!millis) {
        report_unreadable(go, Name.view(), value, "read as 0");
    }
    go.*Field = std::chrono::milliseconds(millis.value_or(0));
    return after(input, value);
}

// A depth, node count, mate distance or perft depth; one that does not
// read is 1.
template <Keyword Name, auto Field>
Rest count_parameter(std::string_view input, GoParameters& go) {
    using T = typename OptionalField<decltype(Field)>::value;
    const auto value = value_word(input);
    const auto count = value ? parse_integer<T>(value->value) : std::nullopt;
    if (!count) {
        report_unreadable(go, Name.view(), value, "read as 1");
    }
    go.*Field = count.value_or(T{1});
    return after(input, value);
}

Rest movestogo_parameter(std::string_view input, GoParameters& go) {
    const auto value = value_word(input);
    const auto count = value ? parse_integer<std::uint32_t>(value->value) : std::nullopt;
    if (!count) {
        report_unreadable(go, "movestogo", value, "ignored");
        go.movestogo_dropped = true;
    }
    go.movestogo = count;
    return after(input, value);
}

// In the order the parameters are tried.
constexpr std::array<UnorderedItem<GoParameters>, 13> GO_PARAMETERS{{
    {"searchmoves", searchmoves_parameter},
    {"ponder", flag_parameter<&GoParameters::ponder>},
    {"wtime", millis_parameter<"wtime", &GoParameters::wtime>},
    {"btime", millis_parameter<"btime", &GoParameters::btime>},
    {"winc", millis_parameter<"winc", &GoParameters::winc>},
    {"binc", millis_parameter<"binc", &GoParameters::binc>},
    {"movestogo", movestogo_parameter},
    {"depth", count_parameter<"depth", &GoParameters::depth>},
    {"nodes", count_parameter<"nodes", &GoParameters::nodes>},
    {"mate", count_parameter<"mate", &GoParameters::mate>},
    {"movetime", millis_parameter<"movetime", &GoParameters::movetime>},
    {"infinite", flag_parameter<&GoParameters::infinite>},
    {"perft", count_parameter<"perft", &GoParameters::perft>},
}};

bool is_go_keyword(std::string_view word) {
    return std::any_of(GO_PARAMETERS.begin(), GO_PARAMETERS.end(),
                       [word](const auto& item) { return item.keyword == word; });
}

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
    if (go.movestogo_dropped) {
        // Clocks that are not given count as zero; written out, they keep
        // the text a clock search.
        constexpr std::chrono::milliseconds none{0};
        return UCITimeControl{UCITimeControl::TimeLeft{none, none, {}, {}, {}}};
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

// `position` yields its message even when the line does not read in full.
ParseResult<UCIMessage> position_message_body_of_line(std::string_view input, TokenTagSearch&) {
    auto parsed = position_message_body(input);
    return Parsed<UCIMessage>{parsed->rest, UCIMessage{std::move(parsed->value)}};
}

using M = UCIMessage;

// The three groups in the order they are tried: commands to the engine,
// console commands, messages from an engine. "m" and "u" are input-only
// short forms of "makemove" and "undomove".
constexpr std::array<Command, 27> COMMANDS{{
    {"uci", no_body<M::Uci>},
    {"debug", with_body<M::Debug, debug_body>},
    {"isready", no_body<M::IsReady>},
    {"setoption", with_body<M::SetOption, set_option_body>},
    {"ucinewgame", no_body<M::UCINewGame>},
    {"position", position_message_body_of_line},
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
    {"evaltable", no_body<M::EvalTable>},
    {"compiler", no_body<M::Compiler>},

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
        time_control_of(go), go.ponder, go.perft, std::move(go.unreadable)};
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

namespace quillmere_uci {

quillmere_core::util::Result<UCIMessage, ParseUCIMessageError> parse_uci_message(
    std::string_view line) {
    auto parsed = parsing::uci_message(line);
    if (!parsed) {
        return ParseUCIMessageError{};
    }
    return std::move(parsed->value);
}

}  // namespace quillmere_uci
