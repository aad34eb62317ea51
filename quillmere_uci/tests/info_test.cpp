/*
 * Tests reading and writing `info` lines, the mapping of search scores to the score item, and the
 * formatter that joins items with blanks. The large table parses a line into a UCIInfo and writes
 * it out again, so one string shows both what was accepted and where reading stopped. Further
 * tests look at the fields themselves and take a filled record from fields to text and back.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "format_utils.hpp"
#include "parsing/info.hpp"
#include "tablebase.hpp"
#include "test_helpers.hpp"
#include "uci_info.hpp"

using namespace quillmere_uci;
using namespace std::chrono_literals;
using quillmere_uci::test_support::mv;
using quillmere_uci::test_support::payload;

namespace {

UCIInfo info_of(std::string_view line) { return payload<UCIMessage::Info>(line).info; }

struct InfoCase {
    std::string_view line;
    std::string_view text;  // canonical text of what was read
};

// The canonical text shows every item that was read, in the fixed order.
TEST(InfoParse, ReadsItemsInAnyOrderEachOnce) {
    // Unlike in `go`, a value that does not read is not replaced: it ends the body, so `nodes 5
    // depth x seldepth 2` gives `nodes 5`. wdl needs its three numbers, and a score takes one
    // bound, so a second bound word ends the reading. `string` takes the rest of the line, keeping
    // the blanks inside and dropping those at the ends, which is why a `depth 5` behind it is text
    // and not a depth.
    const InfoCase cases[] = {
        {"info", "info "},
        {"info depth 5 nodes 1000 pv e2e4 e7e5", "info depth 5 nodes 1000 pv e2e4 e7e5"},
        {"info pv e2e4 e7e5 nodes 1000 depth 5", "info depth 5 nodes 1000 pv e2e4 e7e5"},
        {"info pv e2e4 depth 3", "info depth 3 pv e2e4"},
        {"info pv", "info "},
        {"info depth 5 depth 6", "info depth 5"},
        {"info depth 5 depth 6 nodes 7", "info depth 5"},
        {"info depth x nodes 5", "info "},
        {"info nodes 5 depth x seldepth 2", "info nodes 5"},
        {"info depth 4294967296", "info "},
        {"info time -5", "info "},
        {"info time -5 time 7", "info "},
        {"info time 1500", "info time 1500"},
        {"info score cp 35", "info score cp 35"},
        {"info score mate -2 upperbound", "info score mate -2 upperbound"},
        {"info score cp 20 lowerbound depth 3", "info depth 3 score cp 20 lowerbound"},
        {"info score cp -2147483648", "info score cp -2147483648"},
        {"info score cp", "info "},
        // wdl: three numbers, written right after the score.
        {"info wdl 400 350 250 score cp 20 depth 3", "info depth 3 score cp 20 wdl 400 350 250"},
        {"info score mate 2 wdl 1000 0 0 pv e2e4", "info score mate 2 wdl 1000 0 0 pv e2e4"},
        {"info depth 3 wdl 400 350 nodes 5", "info depth 3"},
        {"info depth 2 score cp", "info depth 2"},
        {"info score cp x", "info "},
        {"info score wdl 1", "info "},
        {"info score cp 5 lowerbound upperbound", "info score cp 5 lowerbound"},
        {"info currmove e2e4 currmovenumber 1", "info currmove e2e4 currmovenumber 1"},
        {"info currmove xyz", "info "},
        {"info refutation d1h5 g6h5", "info refutation d1h5 g6h5"},
        {"info currline 1 e2e4 e7e5", "info currline 1 e2e4 e7e5"},
        {"info currline e2e4", "info currline e2e4"},
        {"info currline", "info currline"},
        {"info string hello   world", "info string hello   world"},
        {"info string  depth 5  ", "info string depth 5"},
        {"info depth 1 string pv e2e4", "info depth 1 string pv e2e4"},
        {"info depth 1 banana nodes 5", "info depth 1"},
        {"info nps 1 tbhits 2 sbhits 3 cpuload 4 hashfull 5 multipv 6 seldepth 7",
         "info seldepth 7 multipv 6 hashfull 5 nps 1 tbhits 2 sbhits 3 cpuload 4"},
        {"info pv e2e4 refutation e7e5 currline 2 g1f3",
         "info pv e2e4 refutation e7e5 currline 2 g1f3"},
    };
    for (const InfoCase& c : cases) {
        // Written as a message, the record follows `info `, so a line of which nothing was read
        // still gives `info ` with its trailing blank.
        EXPECT_EQ(to_string(UCIMessage{UCIMessage::Info{info_of(c.line)}}), c.text) << c.line;
    }
}

TEST(InfoParse, KeepsTheValuesRead) {
    const UCIInfo a = info_of("info depth 5 nodes 1000 pv e2e4 e7e5");
    const UCIInfo b = info_of("info pv e2e4 e7e5 nodes 1000 depth 5");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.depth, 5u);
    EXPECT_EQ(a.nodes, 1000u);
    EXPECT_EQ(a.pv, (std::vector<UCIMove>{mv("e2e4"), mv("e7e5")}));

    const UCIInfo score = info_of("info score mate -2 upperbound");
    ASSERT_TRUE(score.score);
    // The fields are centipawns, mate, lower bound, upper bound.
    EXPECT_EQ(*score.score, (UCIInfoScore{std::nullopt, -2, false, true}));

    // The time is absent rather than 0, where the `go` reader turns the same -5 into a time of 0.
    EXPECT_FALSE(info_of("info time -5").time);
    EXPECT_EQ(info_of("info time 1500").time, 1500ms);
    EXPECT_EQ(info_of("info string hello   world").string, "hello   world");
    EXPECT_EQ(info_of("info string").string, "");
    EXPECT_EQ(info_of("info nodes 18446744073709551615").nodes, UINT64_MAX);

    const UCIInfo line = info_of("info currline 3 e2e4");
    ASSERT_TRUE(line.currline);
    EXPECT_EQ(*line.currline, (UCIInfoCurrLine{3, {mv("e2e4")}}));
    EXPECT_EQ(info_of("info"), UCIInfo{});
}

TEST(InfoParse, BodyStopsWhereNoItemMatches) {
    const auto parsed = parsing::info_body("depth 1 depth 2 nodes 3");
    ASSERT_TRUE(parsed);
    // The repeated keyword is handed back with the rest, not swallowed.
    EXPECT_EQ(parsed->rest, "depth 2 nodes 3");
    EXPECT_EQ(parsing::info_body("string a b")->rest, "");
}

TEST(InfoFormat, WritesItemsInTheFixedOrder) {
    // The fields are set from the last one written to the first, with a different number in each
    // count, so two items swapped or mislabelled by the writer would change the text.
    UCIInfo info;
    info.string = "done";
    info.currline = UCIInfoCurrLine{std::nullopt, {mv("a2a3")}};
    info.refutation = {mv("d1h5"), mv("g6h5")};
    info.pv = {mv("e2e4"), mv("e7e5")};
    info.cpuload = 10;
    info.sbhits = 9;
    info.tbhits = 8;
    info.nps = 7;
    info.hashfull = 6;
    info.currmovenumber = 5;
    info.currmove = mv("e2e4");
    info.score = UCIInfoScore{35, std::nullopt, false, false};
    info.multipv = 1;
    info.nodes = 4;
    info.time = std::chrono::duration_cast<std::chrono::milliseconds>(1999999us);
    info.seldepth = 3;
    info.depth = 2;
    const std::string text = to_string(info);
    // `string` has to come last: the reader takes everything after it as text, so an item written
    // behind it would read back as part of the string.
    EXPECT_EQ(text,
              "depth 2 seldepth 3 time 1999 nodes 4 multipv 1 score cp 35 currmove e2e4 "
              "currmovenumber 5 hashfull 6 nps 7 tbhits 8 sbhits 9 cpuload 10 pv e2e4 e7e5 "
              "refutation d1h5 g6h5 currline a2a3 string done");
    // The full text reads back as the same record.
    EXPECT_EQ(info_of("info " + text), info);
}

TEST(InfoFormat, WritesScoresAndLines) {
    const std::pair<UCIInfoScore, std::string_view> scores[] = {
        {{35, {}, false, false}, "cp 35"},
        {{{}, -3, false, false}, "mate -3"},
        {{20, {}, true, false}, "cp 20 lowerbound"},
        {{20, {}, false, true}, "cp 20 upperbound"},
        {{{}, 0, false, false}, "mate 0"},
    };
    for (const auto& [score, text] : scores) {
        EXPECT_EQ(to_string(score), text);
    }
    EXPECT_EQ(to_string(UCIInfoCurrLine{1, {mv("e2e4"), mv("e7e5")}}), "currline 1 e2e4 e7e5");
    // An empty currline keeps its keyword, whereas an empty pv disappears together with its own,
    // as `info pv` shows above.
    EXPECT_EQ(to_string(UCIInfoCurrLine{}), "currline");
    EXPECT_EQ(to_string(UCIInfo{}), "");
}

// Search scores as info items: ordinary scores as they are (up to 18,999),
// tablebase results at 20,000 less their distance from the root, mates in
// moves. No tablebase result reaches a GUI's mate threshold (100,000).
TEST(InfoFormat, ReportsTablebaseResultsBelowEveryMateThreshold) {
    using quillmere_engine::Score;
    using quillmere_engine::ScoreBound;
    namespace tb = quillmere_engine::tablebase;
    // A tablebase win 7 plies from the root gives 20000 - 7 = 19993, and the farthest one here
    // gives 19001, still above the 18999 where ordinary scores are cut off, so the two ranges do
    // not meet. With the last argument true a cursed win is worth cp 0, with false 20000 - 3 =
    // 19997. Mates go in as plies and come out as moves: 13 plies round up to mate 7, and being
    // mated in 4 plies is mate -2.
    const std::pair<Score, std::string_view> cases[] = {
        {Score(35), "cp 35"},
        {Score(-1200), "cp -1200"},
        {Score(18'999), "cp 18999"},
        {Score(25'000), "cp 18999"},  // no ordinary score reaches the tablebase scale
        {Score(-500'000), "cp -18999"},
        {tb::score_of(tb::Wdl::Win, 0, true), "cp 20000"},
        {tb::score_of(tb::Wdl::Win, 7, true), "cp 19993"},
        {tb::score_of(tb::Wdl::Loss, 0, true), "cp -20000"},
        {tb::score_of(tb::Wdl::Loss, 12, true), "cp -19988"},
        {tb::score_of(tb::Wdl::CursedWin, 3, false), "cp 19997"},
        {tb::score_of(tb::Wdl::BlessedLoss, 3, false), "cp -19997"},
        {tb::score_of(tb::Wdl::CursedWin, 3, true), "cp 0"},
        {tb::score_of(tb::Wdl::Win, tb::MAX_TABLEBASE_PLY - 1, true), "cp 19001"},
        {Score::mate_in(13), "mate 7"},
        {Score::mated_in(4), "mate -2"},
    };
    for (const auto& [score, text] : cases) {
        EXPECT_EQ(to_string(to_uci_info_score(score)), text) << score.raw();
    }
    EXPECT_EQ(to_string(to_uci_info_score(tb::score_of(tb::Wdl::Win, 2, true), ScoreBound::Lower)),
              "cp 19998 lowerbound");
}

TEST(SpaceSepFormatter, SeparatesItemsWithSingleBlanks) {
    std::string text = "head:";
    // The formatter appends to the caller's string and counts its own items, not the text already
    // there, so no blank goes between `head:` and `a`.
    SpaceSepFormatter out(text);
    EXPECT_FALSE(out.started());
    EXPECT_FALSE(out.push_str("a"));
    EXPECT_TRUE(out.started());
    EXPECT_FALSE(out.push(std::int32_t{-5}));
    EXPECT_FALSE(out.push(std::uint64_t{UINT64_MAX}));
    EXPECT_FALSE(out.push(true));
    EXPECT_FALSE(out.push_pair("move", mv("e7e8q")));
    // 2,500,999,999 ns are cut to 2500 ms, not rounded to 2501.
    EXPECT_FALSE(out.push_pair("time", std::chrono::nanoseconds(2'500'999'999)));
    // An absent option writes nothing, not even a blank, yet returns false just like a written
    // one, so the result does not tell whether text was added.
    EXPECT_FALSE(out.push_option("absent", std::optional<std::int64_t>{}));
    EXPECT_FALSE(out.push_option("present", std::optional<std::int64_t>{INT64_MIN}));
    EXPECT_FALSE(out.push_pair("flag", false));
    EXPECT_FALSE(out.push_pair("text", std::string("x y")));
    EXPECT_FALSE(out.push(UCIInfoScore{{}, 2, false, false}));
    EXPECT_EQ(text,
              "head:a -5 18446744073709551615 true move e7e8q time 2500 "
              "present -9223372036854775808 flag false text x y mate 2");
}

}  // namespace
