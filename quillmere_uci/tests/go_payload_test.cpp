#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string_view>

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
std::optional<UCITimeControl> time_left(TC::TimeLeft clocks) { return UCITimeControl{clocks}; }
std::optional<UCISearchControl> search(UCISearchControl control) { return control; }

struct GoCase {
    std::string_view line;
    Go expected;
};

TEST(GoPayload, ChoosesTheTimeControlAndCollectsLimits) {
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
        // A negative time is used up: it reads as zero.
        {"go movetime -5", {std::nullopt, move_time(0ms)}},
        {"go movetime -5 wtime 100", {std::nullopt, move_time(0ms)}},
        {"go wtime -20 btime -30", {std::nullopt, time_left({0ms, 0ms, {}, {}, {}})}},
        {"go wtime -20 binc -5", {std::nullopt, time_left({0ms, {}, {}, 0ms, {}})}},
        {"go movestogo 5", {std::nullopt, time_left({{}, {}, {}, {}, 5})}},
        {"go ponder", {std::nullopt, ponder()}},
        {"go ponder wtime 1000 btime 1000", {std::nullopt, time_left({1000ms, 1000ms, {}, {}, {}})}},
        {"go ponder movetime -1", {std::nullopt, move_time(0ms)}},
        // Search control.
        {"go depth 6 nodes 100000", {search({{}, {}, 6, 100000}), std::nullopt}},
        {"go mate 3", {search({{}, 3, {}, {}}), std::nullopt}},
        {"go searchmoves", {}},
        {"go searchmoves e2e4 d2d4 depth 3", {search({{mv("e2e4"), mv("d2d4")}, {}, 3, {}}), std::nullopt}},
        {"go searchmoves e2e4 xyz depth 3", {search({{mv("e2e4")}, {}, {}, {}}), std::nullopt}},
        {"go nodes 18446744073709551615", {search({{}, {}, {}, UINT64_MAX}), std::nullopt}},
        {"go infinite depth 12", {search({{}, {}, 12, {}}), infinite()}},
        // A repeated parameter or a value that does not read ends the body.
        {"go depth 5 depth 6", {search({{}, {}, 5, {}}), std::nullopt}},
        {"go depth 5 depth 6 infinite", {search({{}, {}, 5, {}}), std::nullopt}},
        {"go depth 4294967296", {}},
        {"go depth 4294967296 infinite", {}},
        {"go depth x nodes 5", {}},
        {"go wtime 1.5 btime 100", {}},
        {"go wtime -20 wtime 30", {std::nullopt, time_left({0ms, {}, {}, {}, {}})}},
        {"go infinite foo depth 3", {std::nullopt, infinite()}},
        {"go Infinite", {}},
    };
    for (const GoCase& c : cases) {
        EXPECT_EQ(payload<Go>(c.line), c.expected) << c.line;
    }
}

TEST(GoPayload, BodyStopsAtTheFirstUnknownWord) {
    const auto parsed = parsing::go_body("depth 3 banana nodes 5");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->rest, "banana nodes 5");
    EXPECT_TRUE(parsing::go_body(""));
}

TEST(GoPayload, SearchControlFromRawNeedsARestriction) {
    EXPECT_FALSE(UCISearchControl::from_raw({}, std::nullopt, std::nullopt, std::nullopt));
    const auto depth_only = UCISearchControl::from_raw({}, std::nullopt, 0, std::nullopt);
    ASSERT_TRUE(depth_only);
    EXPECT_EQ(depth_only->depth, 0u);
    const auto moves_only = UCISearchControl::from_raw({mv("e2e4")}, std::nullopt, std::nullopt, std::nullopt);
    ASSERT_TRUE(moves_only);
    EXPECT_EQ(moves_only->searchmoves, std::vector<UCIMove>{mv("e2e4")});
}

TEST(GoPayload, FormatsTimeThenSearchControl) {
    const std::pair<Go, std::string_view> cases[] = {
        {{}, "go"},
        {{std::nullopt, time_left({60000ms, 58000ms, 1000ms, 1000ms, 20})},
         "go wtime 60000 btime 58000 winc 1000 binc 1000 movestogo 20"},
        {{std::nullopt, time_left({{}, 58000ms, {}, {}, 20})}, "go btime 58000 movestogo 20"},
        // Durations are written in whole milliseconds, rounded down.
        {{std::nullopt, move_time(std::chrono::duration_cast<std::chrono::milliseconds>(5999999us))},
         "go movetime 5999"},
        {{std::nullopt, ponder()}, "go ponder"},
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
    const std::string_view lines[] = {
        "go wtime 60000 btime 58000 winc 1000 binc 1000 movestogo 20",
        "go infinite depth 12",
        "go movetime 5000",
        "go ponder",
        "go wtime 5 searchmoves e2e4 e7e8q mate 1 depth 2 nodes 3",
    };
    for (const std::string_view line : lines) {
        const Go go = payload<Go>(line);
        EXPECT_EQ(to_string(UCIMessage{go}), line);
    }
}

}  // namespace
