/*
 * Tests how a `go` line becomes a Go record and how the record is written back as text. Tables
 * pair a line with the record expected, covering which time control wins, which limits are
 * collected and what replaces a value that does not read. Two tests close the circle from opposite
 * ends: one writes its readings out and parses them again, the other checks that lines already in
 * canonical form come back unchanged. The tests share the small builders at the top and no state.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "parsing/parsing.hpp"
#include "test_helpers.hpp"

using namespace quillmere_uci;
using namespace std::chrono_literals;
using quillmere_uci::test_support::mv;
using quillmere_uci::test_support::payload;
using Go = UCIMessage::Go;
using TC = UCITimeControl;

namespace {

std::optional<UCITimeControl> infinite() { return UCITimeControl{TC::Infinite{}}; }
std::optional<UCITimeControl> ponder() { return UCITimeControl{TC::Ponder{}}; }
std::optional<UCITimeControl> move_time(std::chrono::milliseconds time) {
    return UCITimeControl{TC::MoveTime{time}};
}
// The clocks go in as white time, black time, white increment, black increment, moves to go: {7ms,
// {}, {}, {}, {}} is `wtime 7` alone. An empty item means absent, which is not the same as 0ms.
std::optional<UCITimeControl> time_left(TC::TimeLeft clocks) { return UCITimeControl{clocks}; }
// The positions are searchmoves, mate, depth, nodes, so {{}, {}, 3, {}} is depth 3 and {{}, 3, {},
// {}} is mate 3.
std::optional<UCISearchControl> search(UCISearchControl control) { return control; }

// Rows without field names fill Go in the order search control, time control, ponder flag, perft
// count.
struct GoCase {
    std::string_view line;
    Go expected;
};

// Precedence does not depend on word order: infinite beats movetime, movetime beats the clocks,
// and Ponder becomes the time control when none of these is given. `go wtime 1000 movetime 50
// infinite` is therefore infinite, and the losing values leave no trace in the record.
TEST(GoPayload, ChoosesTheTimeControlAndCollectsLimits) {
    // Reading ends at the first word that does not fit, and what came before it is kept: in `go
    // searchmoves e2e4 xyz depth 3` the move list ends at xyz, which is no keyword either, so
    // depth 3 is lost. Keywords are case-sensitive, so `Infinite` ends the body at once. A time
    // may have a leading plus (`wtime +7`), though the next test shows a depth refusing it.
    const GoCase cases[] = {
        {"go", {}},
        {"go foo", {}},
        {"go infinite", {std::nullopt, infinite()}},
        {"go infinite wtime 1000", {std::nullopt, infinite()}},
        {"go wtime 1000 movetime 50 infinite", {std::nullopt, infinite()}},
        {"go movetime 2000 wtime 1000", {std::nullopt, move_time(2s)}},
        {"go movetime 0", {std::nullopt, move_time(0ms)}},
        {"go wtime 60000 btime 58000 winc 1000 binc 1000 movestogo 20",
         {std::nullopt, time_left({60000ms, 58000ms, 1000ms, 1000ms, 20})}},
        {"go movestogo 20 binc 1000 winc 1000 btime 58000 wtime 60000",
         {std::nullopt, time_left({60000ms, 58000ms, 1000ms, 1000ms, 20})}},
        {"go wtime 0", {std::nullopt, time_left({0ms, {}, {}, {}, {}})}},
        {"go wtime +7", {std::nullopt, time_left({7ms, {}, {}, {}, {}})}},
        {"go movestogo 5", {std::nullopt, time_left({{}, {}, {}, {}, 5})}},
        // The ponder flag stands beside whatever time control there is.
        {"go ponder", {std::nullopt, ponder(), true}},
        {"go ponder wtime 1000 btime 1000", {std::nullopt, time_left({1000ms, 1000ms, {}, {}, {}}), true}},
        {"go wtime 1000 ponder btime 1000", {std::nullopt, time_left({1000ms, 1000ms, {}, {}, {}}), true}},
        {"go infinite ponder", {std::nullopt, infinite(), true}},
        {"go ponder depth 3", {search({{}, {}, 3, {}}), ponder(), true}},
        // perft, alone or beside anything else.
        {"go perft 3", {.perft = 3}},
        {"go perft 0", {.perft = 0}},
        {"go depth 2 perft 5 wtime 10", {search({{}, {}, 2, {}}), time_left({10ms, {}, {}, {}, {}}), false, 5}},
        // Search control.
        {"go depth 6 nodes 100000", {search({{}, {}, 6, 100000}), std::nullopt}},
        {"go mate 3", {search({{}, 3, {}, {}}), std::nullopt}},
        {"go searchmoves", {}},
        {"go searchmoves e2e4 d2d4 depth 3", {search({{mv("e2e4"), mv("d2d4")}, {}, 3, {}}), std::nullopt}},
        {"go searchmoves e2e4 xyz depth 3", {search({{mv("e2e4")}, {}, {}, {}}), std::nullopt}},
        {"go nodes 18446744073709551615", {search({{}, {}, {}, UINT64_MAX}), std::nullopt}},
        {"go infinite depth 12", {search({{}, {}, 12, {}}), infinite()}},
        // A repeated parameter or an unknown word ends the body.
        {"go depth 5 depth 6", {search({{}, {}, 5, {}}), std::nullopt}},
        {"go depth 5 depth 6 infinite", {search({{}, {}, 5, {}}), std::nullopt}},
        {"go infinite foo depth 3", {std::nullopt, infinite()}},
        {"go Infinite", {}},
    };
    for (const GoCase& c : cases) {
        EXPECT_EQ(payload<Go>(c.line), c.expected) << c.line;
    }
}

// A value that does not read never lifts the limit its keyword names: a
// time reads as 0, a count as 1, a move count is left out (the clock is
// then spent as without one), and each is reported. What follows is read
// on.
TEST(GoPayload, ReadsUnreadableValuesAsTheMostCautiousLimit) {
    // The messages are expected in the order their values stand on the line.
    const auto unreadable = [](std::initializer_list<const char*> lines) {
        return std::vector<std::string>(lines.begin(), lines.end());
    };
    // Two rows sit one past a type's range: 9223372036854775808 is 2^63, one more than a signed
    // 64-bit integer holds, and 4294967296 is 2^32, too large for the 32-bit depth. A replaced
    // value still counts as given, so `movetime -5 wtime 100` is a move time of 0 ms, not a clock,
    // and in `wtime -20 wtime 30` the second wtime is a repeat that ends the body. In `movetime
    // infinite` the missing value is reported, yet infinite is read as a keyword and takes
    // precedence.
    const GoCase cases[] = {
        {"go wtime 100.5 btime 100",
         {.time_control = time_left({0ms, 100ms, {}, {}, {}}),
          .unreadable = unreadable({"Could not read go value: wtime 100.5 (read as 0)"})}},
        {"go wtime 1.5 btime 100",
         {.time_control = time_left({0ms, 100ms, {}, {}, {}}),
          .unreadable = unreadable({"Could not read go value: wtime 1.5 (read as 0)"})}},
        {"go wtime 1e3 btime 1e3",
         {.time_control = time_left({0ms, 0ms, {}, {}, {}}),
          .unreadable = unreadable({"Could not read go value: wtime 1e3 (read as 0)",
                                    "Could not read go value: btime 1e3 (read as 0)"})}},
        {"go wtime 9223372036854775808 winc 1..0",
         {.time_control = time_left({0ms, {}, 0ms, {}, {}}),
          .unreadable = unreadable({"Could not read go value: wtime 9223372036854775808 (read as 0)",
                                    "Could not read go value: winc 1..0 (read as 0)"})}},
        // A negative time does not read either: it is used up, and said so.
        {"go movetime -5",
         {.time_control = move_time(0ms), .unreadable = unreadable({"Could not read go value: movetime -5 (read as 0)"})}},
        {"go movetime -5 wtime 100",
         {.time_control = move_time(0ms), .unreadable = unreadable({"Could not read go value: movetime -5 (read as 0)"})}},
        {"go wtime -20 btime -30",
         {.time_control = time_left({0ms, 0ms, {}, {}, {}}),
          .unreadable = unreadable({"Could not read go value: wtime -20 (read as 0)",
                                    "Could not read go value: btime -30 (read as 0)"})}},
        {"go wtime -20 binc -5",
         {.time_control = time_left({0ms, {}, {}, 0ms, {}}),
          .unreadable = unreadable({"Could not read go value: wtime -20 (read as 0)",
                                    "Could not read go value: binc -5 (read as 0)"})}},
        {"go wtime -20 wtime 30",
         {.time_control = time_left({0ms, {}, {}, {}, {}}),
          .unreadable = unreadable({"Could not read go value: wtime -20 (read as 0)"})}},
        {"go ponder movetime -1",
         {.time_control = move_time(0ms), .ponder = true,
          .unreadable = unreadable({"Could not read go value: movetime -1 (read as 0)"})}},
        {"go movetime 2s",
         {.time_control = move_time(0ms), .unreadable = unreadable({"Could not read go value: movetime 2s (read as 0)"})}},
        {"go movestogo -1 wtime 1000 btime 1000",
         {.time_control = time_left({1000ms, 1000ms, {}, {}, {}}),
          .unreadable = unreadable({"Could not read go value: movestogo -1 (ignored)"})}},
        // With no clock given the clocks count as zero, and say so.
        {"go movestogo x",
         {.time_control = time_left({0ms, 0ms, {}, {}, {}}),
          .unreadable = unreadable({"Could not read go value: movestogo x (ignored)"})}},
        {"go depth -1", {.search_control = search({{}, {}, 1, {}}),
                         .unreadable = unreadable({"Could not read go value: depth -1 (read as 1)"})}},
        {"go depth +2", {.search_control = search({{}, {}, 1, {}}),
                         .unreadable = unreadable({"Could not read go value: depth +2 (read as 1)"})}},
        {"go depth 4294967296 infinite",
         {.search_control = search({{}, {}, 1, {}}), .time_control = infinite(),
          .unreadable = unreadable({"Could not read go value: depth 4294967296 (read as 1)"})}},
        {"go nodes -5", {.search_control = search({{}, {}, {}, 1}),
                         .unreadable = unreadable({"Could not read go value: nodes -5 (read as 1)"})}},
        {"go depth x nodes 5", {.search_control = search({{}, {}, 1, 5}),
                                .unreadable = unreadable({"Could not read go value: depth x (read as 1)"})}},
        {"go mate 1.5", {.search_control = search({{}, 1, {}, {}}),
                         .unreadable = unreadable({"Could not read go value: mate 1.5 (read as 1)"})}},
        {"go perft -3", {.perft = 1, .unreadable = unreadable({"Could not read go value: perft -3 (read as 1)"})}},
        // No value at all: at the end of the line, or where the next
        // keyword follows, which is then read.
        {"go depth", {.search_control = search({{}, {}, 1, {}}),
                      .unreadable = unreadable({"Could not read go value: depth without a value (read as 1)"})}},
        {"go wtime btime 100 nodes",
         {.search_control = search({{}, {}, {}, 1}), .time_control = time_left({0ms, 100ms, {}, {}, {}}),
          .unreadable = unreadable({"Could not read go value: wtime without a value (read as 0)",
                                    "Could not read go value: nodes without a value (read as 1)"})}},
        {"go movetime infinite", {.time_control = infinite(),
                                  .unreadable = unreadable({"Could not read go value: movetime without a value (read as 0)"})}},
        // A repeated keyword still ends the body, after its first value.
        {"go depth x depth 5", {.search_control = search({{}, {}, 1, {}}),
                                .unreadable = unreadable({"Could not read go value: depth x (read as 1)"})}},
    };
    for (const GoCase& c : cases) {
        const Go go = payload<Go>(c.line);
        EXPECT_EQ(go, c.expected) << c.line;
        // Written out, the reading is a well-formed command that reads back
        // as the same limits, with nothing left to report.
        Go reading = go;
        // The reports are cleared because the text carries the replaced values, not the
        // complaints: `go depth x` is written as `go depth 1`, which reads without a report.
        reading.unreadable.clear();
        // The zero clocks of `go movestogo x` matter here: they are written as `wtime 0 btime 0`,
        // while clocks with no item would have the empty text and the time control would be lost
        // on the way back.
        EXPECT_EQ(payload<Go>(to_string(UCIMessage{go})), reading) << c.line;
    }
}

TEST(GoPayload, BodyStopsAtTheFirstUnknownWord) {
    // go_body takes the text after the word `go` and hands back what it did not use. That rest
    // starts at the unknown word itself, with the blank before it already taken, and `nodes 5`
    // stays unread.
    const auto parsed = parsing::go_body("depth 3 banana nodes 5");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->rest, "banana nodes 5");
    // An empty body is a successful parse, as a bare `go` needs.
    EXPECT_TRUE(parsing::go_body(""));
}

TEST(GoPayload, SearchControlFromRawNeedsARestriction) {
    // For the move list, which is not an optional, empty means not given.
    EXPECT_FALSE(UCISearchControl::from_raw({}, std::nullopt, std::nullopt, std::nullopt));
    // A restriction counts by being present, not by its value: a depth of 0 still yields a
    // control.
    const auto depth_only = UCISearchControl::from_raw({}, std::nullopt, 0, std::nullopt);
    ASSERT_TRUE(depth_only);
    EXPECT_EQ(depth_only->depth, 0u);
    const auto moves_only = UCISearchControl::from_raw({mv("e2e4")}, std::nullopt, std::nullopt, std::nullopt);
    ASSERT_TRUE(moves_only);
    EXPECT_EQ(moves_only->searchmoves, std::vector<UCIMove>{mv("e2e4")});
}

TEST(GoPayload, FormatsTimeThenSearchControl) {
    // The order written is ponder, time control, search control, perft. The word ponder appears
    // once, whether it comes from the time control alone or from the flag as well. A record with
    // the Ponder time control but no flag therefore reads back with the flag set and does not
    // survive a round trip.
    const std::pair<Go, std::string_view> cases[] = {
        {{}, "go"},
        {{std::nullopt, time_left({60000ms, 58000ms, 1000ms, 1000ms, 20})},
         "go wtime 60000 btime 58000 winc 1000 binc 1000 movestogo 20"},
        {{std::nullopt, time_left({{}, 58000ms, {}, {}, 20})}, "go btime 58000 movestogo 20"},
        // Durations are written in whole milliseconds, rounded down.
        {{std::nullopt, move_time(std::chrono::duration_cast<std::chrono::milliseconds>(5999999us))},
         "go movetime 5999"},
        {{std::nullopt, ponder()}, "go ponder"},
        {{std::nullopt, ponder(), true}, "go ponder"},
        {{std::nullopt, time_left({1000ms, 900ms, {}, {}, {}}), true}, "go ponder wtime 1000 btime 900"},
        {{.perft = 4}, "go perft 4"},
        {{search({{}, {}, 3, {}}), infinite(), true, 2}, "go ponder infinite depth 3 perft 2"},
        // What could not be read is not part of the text.
        {{.search_control = search({{}, {}, 1, {}}), .unreadable = {"Could not read go value: depth x (read as 1)"}},
         "go depth 1"},
        {{search({{mv("e2e4"), mv("d2d4")}, 2, 3, 4}), infinite()},
         "go infinite searchmoves e2e4 d2d4 mate 2 depth 3 nodes 4"},
        {{search({{}, {}, {}, 100}), std::nullopt}, "go nodes 100"},
        // Clocks with no item present have the empty text.
        {{std::nullopt, time_left({})}, "go "},
    };
    for (const auto& [go, text] : cases) {
        EXPECT_EQ(to_string(UCIMessage{go}), text);
    }
    EXPECT_EQ(to_string(UCITimeControl{TC::TimeLeft{}}), "");
    EXPECT_EQ(to_string(UCITimeControl{TC::Infinite{}}), "infinite");
}

TEST(GoPayload, CanonicalTextReadsBackTheSameCommand) {
    // A line belongs here if it is already in the written order: ponder, time control,
    // searchmoves, mate, depth, nodes, perft. `go depth 12 infinite` is readable too, but it would
    // come back as `go infinite depth 12` and fail.
    const std::string_view lines[] = {
        "go wtime 60000 btime 58000 winc 1000 binc 1000 movestogo 20",
        "go infinite depth 12",
        "go movetime 5000",
        "go ponder",
        "go ponder wtime 1000 btime 1000",
        "go ponder movetime 300 depth 4",
        "go perft 5",
        "go wtime 5 searchmoves e2e4 e7e8q mate 1 depth 2 nodes 3 perft 1",
    };
    for (const std::string_view line : lines) {
        const Go go = payload<Go>(line);
        EXPECT_EQ(to_string(UCIMessage{go}), line);
    }
}

}  // namespace
