/*
 * Runs the engine binary as a child process and checks its text protocol: the identification
 * block, isready replies, refused lines, ignored messages and the ways a session ends. Each test
 * starts its own process, so no state passes between tests. Replies are read from standard output
 * and refusals from standard error. Where silence is expected, sync() serves as a barrier,
 * returning whatever was printed before its readyok.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_process.hpp"

using quillmere_test::EngineProcess;

namespace {

EngineProcess start() { return EngineProcess(QUILLMERE_BINARY); }

}  // namespace

TEST(UciLoop, IdentifiesItselfEveryTime) {
    auto engine = start();
    // The second round uses the same process, so a repeated uci must give the whole block again,
    // unchanged.
    for (int round = 0; round < 2; ++round) {
        engine.send("uci");
        const auto lines = engine.read_until("uciok");
        const std::vector<std::string> options = {
            "option name Hash type spin default 32 min 1 max 131072",
            "option name Threads type spin default 1 min 1 max 1024",
            "option name MultiPV type spin default 1 min 1 max 256",
            "option name Ponder type check default false",
            "option name Move Overhead type spin default 15 min 0 max 5000",
            "option name Clear Hash type button",
            "option name UCI_Chess960 type check default false",
            "option name SyzygyPath type string default <empty>",
            "option name SyzygyProbeDepth type spin default 1 min 1 max 100",
            "option name Syzygy50MoveRule type check default true",
            "option name SyzygyProbeLimit type spin default 7 min 0 max 7",
            "option name UseNNUE type check default false",
            "option name EvalFile type string default <embedded>",
            "option name UCI_LimitStrength type check default false",
            "option name UCI_Elo type spin default 1500 min 1100 max 2150",
            "option name Skill Level type spin default 20 min 0 max 20",
            "option name UCI_ShowWDL type check default false",
            "option name UCI_AnalyseMode type check default false",
            "option name UCI_Opponent type string default <empty>",
            "option name Debug Log File type string default <empty>",
        };
        // The three extra lines are the two id lines and uciok: 20 options make 23 lines. This has
        // to be an ASSERT, since the indexing below would run past the end of a shorter answer.
        ASSERT_EQ(lines.size(), options.size() + 3);
        EXPECT_TRUE(lines[0].starts_with("id name Quillmere (rev ")) << lines[0];
        EXPECT_TRUE(lines[0].ends_with(")")) << lines[0];
        EXPECT_EQ(lines[1], "id author Korvald");
        // Compares whole lines in order, so a changed default, range or position in the list fails
        // here.
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end() - 1), options);
        EXPECT_EQ(lines.back(), "uciok");
    }
    engine.send("quit");
    EXPECT_EQ(engine.wait(), 0);
}

TEST(UciLoop, AnswersIsReadyAroundBlanksAndUnknownWords) {
    auto engine = start();
    // Unknown words before the command and extra words after it are skipped, and a trailing
    // carriage return counts as blank.
    for (const char* line : {"isready", "  isready  ", "isready now", "xyzzy isready", "\tisready\r"}) {
        engine.send(line);
        EXPECT_EQ(engine.read_line(), "readyok") << line;
    }
    engine.close_input();
    EXPECT_EQ(engine.read_all_errors(), "");
    EXPECT_EQ(engine.wait(), 0);
}

TEST(UciLoop, ReportsUnparseableLinesOnStandardError) {
    auto engine = start();
    // Command words are case-sensitive, and blank lines are reported too. A carriage return
    // between two words spoils the line, unlike one at the end.
    const std::vector<std::string> bad = {"ISREADY", "", "   ", "xyzzy", "go\rinfinite"};
    for (const auto& line : bad) {
        engine.send(line);
        EXPECT_EQ(engine.read_error_line(), "Could not parse UCI message") << '"' << line << '"';
    }
    // A position line that names no position is a refused position.
    engine.send("position");
    EXPECT_EQ(engine.read_error_line(), "Could not read position: it names no position (startpos or fen)");
    // Nothing reached standard output.
    EXPECT_TRUE(engine.sync().empty());
}

TEST(UciLoop, StaysSilentForDebugAndPonderhitAndGuiMessages) {
    auto engine = start();
    for (const char* line : {"debug on", "debug off", "ponderhit", "readyok", "uciok", "id name X",
                             "bestmove e2e4", "info depth 3", "option name X type button"}) {
        engine.send(line);
    }
    // Commands are handled in order, so by the time sync() returns all nine lines have been
    // processed.
    EXPECT_TRUE(engine.sync().empty());
    engine.close_input();
    EXPECT_EQ(engine.read_all_errors(), "");
}

TEST(UciLoop, SurvivesBytesThatAreNotUtf8) {
    auto engine = start();
    // The bytes ff and fe never occur in UTF-8. They spoil the whole line, so its isready goes
    // unanswered, whereas an ordinary unknown word would be skipped.
    engine.send_raw("\xff\xfe isready\n");
    EXPECT_EQ(engine.read_error_line(), "Could not parse UCI message");
    // c3 opens a two-byte sequence that the newline cuts short.
    engine.send_raw("isready \xc3\n");
    EXPECT_EQ(engine.read_error_line(), "Could not parse UCI message");
    engine.send("isready");
    EXPECT_EQ(engine.read_line(), "readyok");
}

TEST(UciLoop, EndOfInputActsAsQuit) {
    auto engine = start();
    engine.send_raw("isready");  // last line without a newline is still read
    engine.close_input();
    EXPECT_EQ(engine.read_all_output(), "readyok\n");
    EXPECT_EQ(engine.wait(), 0);
}

TEST(UciLoop, QuitStopsReading) {
    auto engine = start();
    engine.send("quit");
    engine.send("isready");
    EXPECT_EQ(engine.read_all_output(), "");
    EXPECT_EQ(engine.wait(), 0);
}

// A megabyte line that makes the parser look far ahead at every word is
// refused as fast as any other, and the next command is answered at once.
TEST(UciLoop, AnswersAfterAMegabyteLine) {
    auto engine = start();
    for (const char* tail : {"", "type bogus"}) {
        std::string line;
        // Each piece is 12 bytes, so the loop ends after 87382 pieces, at 1048584 bytes.
        while (line.size() < (1 << 20)) {
            line += "option name ";
        }
        line += tail;
        engine.send(line);
        EXPECT_EQ(engine.read_error_line(), "Could not parse UCI message") << tail;
        engine.send("isready");
        EXPECT_EQ(engine.read_line(), "readyok") << tail;
    }
}
