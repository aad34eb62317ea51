// The options for playing people: the win/draw/loss chances of each
// score, and what GUIs send (UCI_AnalyseMode, UCI_Opponent, a debug log).

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine_process.hpp"
#include "test_positions.hpp"

using quillmere_test::EngineProcess;

namespace {

// The words after `key` in an info line, or none.
std::optional<std::vector<std::string>> after(const std::string& line, const std::string& key, std::size_t count) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    for (std::size_t i = 0; i + count < words.size(); ++i) {
        if (words[i] == key) return std::vector<std::string>(words.begin() + i + 1, words.begin() + i + 1 + count);
    }
    return std::nullopt;
}

// The lines of a search up to and including its bestmove.
std::vector<std::string> search_lines(EngineProcess& engine, const std::string& go) {
    engine.send(go);
    std::vector<std::string> lines;
    while (const auto line = engine.read_line(std::chrono::seconds(60))) {
        lines.push_back(*line);
        if (line->starts_with("bestmove")) break;
    }
    return lines;
}

// The iteration lines without their clock-dependent items (time, nps), so
// that two searches can be compared.
std::vector<std::string> without_clock(const std::vector<std::string>& lines) {
    std::vector<std::string> kept;
    for (const std::string& line : lines) {
        std::istringstream in(line);
        std::string text;
        for (std::string w; in >> w;) {
            if (w == "time" || w == "nps") {
                in >> w;
                continue;
            }
            text += w + ' ';
        }
        kept.push_back(text);
    }
    return kept;
}

}  // namespace

// UCI_AnalyseMode and UCI_Opponent change no search.
TEST(PlayingPeople, FullStrengthOptionsLeaveTheSearchAsItWas) {
    EngineProcess plain(QUILLMERE_BINARY);
    EngineProcess set(QUILLMERE_BINARY);
    for (const char* line : {"setoption name UCI_AnalyseMode value true",
                             "setoption name UCI_Opponent value GM 2800 human Alice Example",
                             "setoption name UCI_Opponent value none none computer Some Engine 2.0"}) {
        set.send(line);
    }
    EXPECT_TRUE(set.sync().empty());
    for (const std::string_view fen : {quillmere_test::START_FEN, quillmere_test::KIWIPETE, quillmere_test::MIDDLEGAME}) {
        plain.send("position fen " + std::string(fen));
        set.send("position fen " + std::string(fen));
        EXPECT_EQ(without_clock(search_lines(set, "go depth 8")), without_clock(search_lines(plain, "go depth 8")))
            << fen;
    }
    set.close_input();
    EXPECT_EQ(set.read_all_errors(), "");
}

// Every line with a score gets "wdl W D L" right after it, adding up to
// 1000; the search and its scores stay the same. (That the chances rise
// with the score and follow the model is the model's own test.)
TEST(PlayingPeople, ShowWdlFollowsEveryScore) {
    EngineProcess plain(QUILLMERE_BINARY);
    EngineProcess wdl(QUILLMERE_BINARY);
    wdl.send("setoption name UCI_ShowWDL value true");
    const std::string fens[] = {std::string(quillmere_test::MIDDLEGAME), std::string(quillmere_test::KIWIPETE),
                                "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "4k3/8/8/8/8/8/4P3/4K3 b - - 0 1"};
    for (const std::string& fen : fens) {
        plain.send("position fen " + fen);
        wdl.send("position fen " + fen);
        const auto with = search_lines(wdl, "go depth 9");
        std::vector<std::string> stripped;
        for (const std::string& line : with) {
            if (!line.starts_with("info depth") || line.find(" score ") == std::string::npos) {
                stripped.push_back(line);
                continue;
            }
            const auto score = after(line, "score", 2);
            const auto chances = after(line, "wdl", 3);
            ASSERT_TRUE(score && chances) << line;
            // Right after the score (and its bound, if any).
            const std::string item = line.substr(line.find(" score "), line.find(" wdl ") - line.find(" score "));
            const std::string value = " score " + (*score)[0] + " " + (*score)[1];
            EXPECT_TRUE(item == value || item == value + " lowerbound" || item == value + " upperbound") << line;
            const long w = std::stol((*chances)[0]), d = std::stol((*chances)[1]), l = std::stol((*chances)[2]);
            EXPECT_EQ(w + d + l, 1000) << line;
            std::string text = line;
            text.erase(text.find(" wdl "), 5 + (*chances)[0].size() + (*chances)[1].size() + (*chances)[2].size() + 2);
            stripped.push_back(text);
        }
        EXPECT_EQ(without_clock(stripped), without_clock(search_lines(plain, "go depth 9"))) << fen;
    }
    // A mate is a certain win.
    wdl.send("position fen " + std::string(quillmere_test::MATE_IN_ONE));
    const auto mate = search_lines(wdl, "go depth 3");
    ASSERT_GE(mate.size(), 2u);
    EXPECT_NE(mate[mate.size() - 2].find("score mate 1 wdl 1000 0 0 "), std::string::npos) << mate[mate.size() - 2];
}

// The debug log holds what the engine read (">> ") and wrote ("<< ", and
// "!! " for standard error) from the time the option is handled; a file
// that cannot be opened is refused and the log before is kept; the empty
// name ends it.
TEST(PlayingPeople, DebugLogFileRecordsTheConversation) {
    const std::string path = testing::TempDir() + "quillmere-debug-log-" + std::to_string(getpid()) + ".txt";
    std::remove(path.c_str());
    EngineProcess engine(QUILLMERE_BINARY);
    engine.send("setoption name Debug Log File value " + path);
    engine.sync();
    engine.send("setoption name UCI_Opponent value none none computer Other");
    engine.send("position startpos moves e2e4");
    engine.send("go depth 2");
    while (const auto line = engine.read_line()) {
        if (line->starts_with("bestmove")) break;
    }
    engine.send("setoption name Hash value 0");
    EXPECT_EQ(engine.read_error_line(), "Invalid value for Hash: 0 (min=1, max=131072)");
    engine.send("setoption name Debug Log File value /nonexistent-folder/log.txt");
    EXPECT_EQ(engine.read_error_line(),
              "Could not open the debug log file /nonexistent-folder/log.txt: No such file or directory");
    engine.sync();
    engine.send("setoption name Debug Log File value <empty>");
    engine.sync();
    engine.send("d");
    engine.sync();

    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    const auto has = [&](const std::string& text) {
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    };
    EXPECT_TRUE(has(">> setoption name UCI_Opponent value none none computer Other"));
    EXPECT_TRUE(has(">> go depth 2"));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("<< info depth 2 "); }));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("<< bestmove "); }));
    EXPECT_TRUE(has("!! Invalid value for Hash: 0 (min=1, max=131072)"));
    EXPECT_TRUE(has("<< readyok"));
    EXPECT_TRUE(has(">> setoption name Debug Log File value <empty>"));
    EXPECT_FALSE(has(">> d")) << "the log went on after it was ended";
    for (const std::string& line : lines) {
        EXPECT_TRUE(line.starts_with(">> ") || line.starts_with("<< ") || line.starts_with("!! ")) << line;
    }
    std::remove(path.c_str());
}

