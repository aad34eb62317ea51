/*
 * Reads the words after "info" into a UCIInfo. INFO_ITEMS pairs each keyword with a function that
 * gets the text after the keyword and returns what it left unread, or nothing when the value does
 * not parse; parse_unordered works through that table. The item functions written out here store
 * into the info only once their whole value has been read, so a failed item leaves no half-filled
 * field.
 */
#include "parsing/info.hpp"

#include <array>
#include <chrono>
#include <utility>
#include <vector>

#include "util/utf8.hpp"

namespace quillmere_uci::parsing {

namespace {

using Rest = std::optional<std::string_view>;

// Moves one after another, up to the first word that is not a move.
std::string_view moves_into(std::string_view input, std::vector<UCIMove>& moves) {
    // Each move read shortens the input, so the loop ends. From "e2e4 e7e5 depth 3" it takes two
    // moves and leaves "depth 3" for the next item.
    while (const auto move = token_uci_move(input)) {
        moves.push_back(move->value);
        input = move->rest;
    }
    return input;
}

// An item holding a list of moves, possibly empty.
template <std::vector<UCIMove> UCIInfo::*Field>
Rest moves_item(std::string_view input, UCIInfo& info) {
    // Collected apart and then moved in, so the list replaces the field's contents. Having no
    // moves is not a failure; the field is then empty.
    std::vector<UCIMove> moves;
    const std::string_view rest = moves_into(input, moves);
    info.*Field = std::move(moves);
    return rest;
}

Rest time_item(std::string_view input, UCIInfo& info) {
    // Read as a signed number so that "-5" is consumed. Treating it as a failure would end the
    // reading of the line and lose the items after it.
    const auto millis = number_token<std::int64_t>(input);
    if (!millis) {
        return std::nullopt;
    }
    // A negative time is read but means nothing.
    if (millis->value >= 0) {
        info.time = std::chrono::milliseconds(millis->value);
    }
    return millis->rest;
}

Rest score_item(std::string_view input, UCIInfo& info) {
    UCIInfoScore score;
    // Points at the field the keyword chose, so that the number is parsed in one place for both
    // kinds. From "cp 20 lowerbound" come cp 20 and the lowerbound mark.
    std::optional<std::int32_t>* target = nullptr;
    std::string_view rest;
    if (const auto cp = token_tag(input, "cp")) {
        target = &score.cp;
        rest = cp->rest;
    } else if (const auto mate = token_tag(input, "mate")) {
        target = &score.mate;
        rest = mate->rest;
    } else {
        return std::nullopt;
    }
    const auto value = number_token<std::int32_t>(rest);
    if (!value) {
        return std::nullopt;
    }
    *target = value->value;
    rest = value->rest;
    // The bound is optional and only one is taken. A second bound word stays in the rest, where it
    // matches no item keyword and ends the reading.
    if (const auto lower = token_tag(rest, "lowerbound")) {
        score.lowerbound = true;
        rest = lower->rest;
    } else if (const auto upper = token_tag(rest, "upperbound")) {
        score.upperbound = true;
        rest = upper->rest;
    }
    info.score = score;
    return rest;
}

// Three numbers: win, draw and loss.
Rest wdl_item(std::string_view input, UCIInfo& info) {
    // Filled locally, so that a line with only one or two numbers leaves info.wdl as it was.
    Wdl wdl;
    for (std::uint32_t* part : {&wdl.win, &wdl.draw, &wdl.loss}) {
        const auto value = number_token<std::uint32_t>(input);
        if (!value) {
            return std::nullopt;
        }
        *part = value->value;
        input = value->rest;
    }
    info.wdl = wdl;
    return input;
}

Rest currmove_item(std::string_view input, UCIInfo& info) {
    const auto move = token_uci_move(input);
    if (!move) {
        return std::nullopt;
    }
    info.currmove = move->value;
    return move->rest;
}

Rest currline_item(std::string_view input, UCIInfo& info) {
    UCIInfoCurrLine currline;
    // The processor number may be missing: "2 e2e4 e7e5" sets cpu_nr to 2 and reads two moves,
    // while "e2e4 e7e5" reads the moves alone.
    if (const auto cpu = number_token<std::uint32_t>(input)) {
        currline.cpu_nr = cpu->value;
        input = cpu->rest;
    }
    input = moves_into(input, currline.moves);
    info.currline = std::move(currline);
    return input;
}

// After the keyword "string": the rest of the line.
Rest string_item(std::string_view input, UCIInfo& info) {
    info.string = std::string(quillmere_core::util::trim_unicode_whitespace(input));
    // An empty view at the end of the input: everything was taken, so in "string depth 5" the word
    // "depth" is text and not an item.
    return input.substr(input.size());
}

// In the order the items are tried.
constexpr std::array<UnorderedItem<UCIInfo>, 18> INFO_ITEMS{{
    {"depth", number_field<&UCIInfo::depth>},
    {"seldepth", number_field<&UCIInfo::seldepth>},
    {"time", time_item},
    {"nodes", number_field<&UCIInfo::nodes>},
    {"pv", moves_item<&UCIInfo::pv>},
    {"multipv", number_field<&UCIInfo::multipv>},
    {"score", score_item},
    {"wdl", wdl_item},
    {"currmove", currmove_item},
    {"currmovenumber", number_field<&UCIInfo::currmovenumber>},
    {"hashfull", number_field<&UCIInfo::hashfull>},
    {"nps", number_field<&UCIInfo::nps>},
    {"tbhits", number_field<&UCIInfo::tbhits>},
    {"sbhits", number_field<&UCIInfo::sbhits>},
    {"cpuload", number_field<&UCIInfo::cpuload>},
    {"refutation", moves_item<&UCIInfo::refutation>},
    {"currline", currline_item},
    {"string", string_item},
}};

}  // namespace

ParseResult<UCIInfo> info_body(std::string_view input) {
    UCIInfo info;
    // Words left over are no error here. They go back to the caller in rest, which is a view into
    // the caller's text and must not outlive it.
    const std::string_view rest = parse_unordered(input, info, INFO_ITEMS);
    return Parsed<UCIInfo>{rest, std::move(info)};
}

}  // namespace quillmere_uci::parsing
