// The options for playing people: a limited strength that still converts
// a bare king and keeps its pieces, the win/draw/loss chances of each
// score, and what GUIs send (UCI_AnalyseMode, UCI_Opponent, a debug log).

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine_process.hpp"
#include "stockfish_tables.hpp"
#include "test_positions.hpp"

using quillmere_test::EngineProcess;
using quillmere_test::STOCKFISH;

namespace {

#define REQUIRE_STOCKFISH()                                                                         \
    do {                                                                                            \
        if (access(STOCKFISH, X_OK) != 0) GTEST_SKIP() << "Debian's stockfish is not installed"; \
    } while (false)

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

std::string bestmove_of(const std::vector<std::string>& lines) {
    return lines.empty() || !lines.back().starts_with("bestmove ") ? "" : lines.back().substr(9, 5);
}

}  // namespace

TEST(PlayingPeople, OptionsRefuseValuesOutOfRange) {
    const struct {
        const char* line;
        const char* error;
    } cases[] = {
        {"setoption name UCI_Elo value 1099", "Invalid value for UCI_Elo: 1099 (min=1100, max=2150)"},
        {"setoption name UCI_Elo value 2151", "Invalid value for UCI_Elo: 2151 (min=1100, max=2150)"},
        {"setoption name UCI_Elo value strong", R"(Could not parse Some("strong") as usize)"},
        {"setoption name Skill Level value 21", "Invalid value for Skill Level: 21 (min=0, max=20)"},
        {"setoption name Skill Level value -1", R"(Could not parse Some("-1") as usize)"},
        {"setoption name UCI_LimitStrength value yes", R"(Could not parse Some("yes") as bool)"},
        {"setoption name UCI_ShowWDL", "Could not parse None as bool"},
        {"setoption name UCI_AnalyseMode value 1", R"(Could not parse Some("1") as bool)"},
    };
    EngineProcess engine(QUILLMERE_BINARY);
    for (const auto& c : cases) {
        engine.send(c.line);
        EXPECT_EQ(engine.read_error_line(), c.error) << c.line;
    }
    // Nothing was set: the search is the full-strength one without wdl.
    engine.send("position fen " + std::string(quillmere_test::MIDDLEGAME));
    const auto refused = without_clock(search_lines(engine, "go depth 7"));
    EngineProcess fresh(QUILLMERE_BINARY);
    fresh.send("position fen " + std::string(quillmere_test::MIDDLEGAME));
    EXPECT_EQ(refused, without_clock(search_lines(fresh, "go depth 7")));
}

// UCI_Elo without UCI_LimitStrength, Skill Level 20, UCI_AnalyseMode and
// UCI_Opponent change no search.
TEST(PlayingPeople, FullStrengthOptionsLeaveTheSearchAsItWas) {
    EngineProcess plain(QUILLMERE_BINARY);
    EngineProcess set(QUILLMERE_BINARY);
    for (const char* line : {"setoption name UCI_Elo value 1200", "setoption name Skill Level value 20",
                             "setoption name UCI_LimitStrength value false", "setoption name UCI_AnalyseMode value true",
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

// The chances come from the model of the evaluation in use: the network's
// with UseNNUE. On the full board (material 78) the hand-written
// evaluation's model has a = 84.8, b = 185.0 and the network's a = 92.9,
// b = 176.4 (tools/wdl_summary.txt, tools/wdl_summary_network.txt).
TEST(PlayingPeople, ShowWdlUsesTheModelOfTheEvaluation) {
    const struct {
        bool network;
        double a, b, other_a, other_b;
    } cases[] = {{false, 84.8, 185.0, 92.9, 176.4}, {true, 92.9, 176.4, 84.8, 185.0}};
    const auto per_mille = [](double x) { return 1000 / (1 + std::exp(x)); };
    for (const auto& c : cases) {
        EngineProcess engine(QUILLMERE_BINARY);
        engine.send("setoption name UCI_ShowWDL value true");
        engine.send(std::string("setoption name UseNNUE value ") + (c.network ? "true" : "false"));
        engine.send("position startpos");
        int lines = 0;
        int unlike_the_other = 0;
        for (const std::string& line : search_lines(engine, "go depth 8")) {
            const auto score = after(line, "score", 2);
            const auto chances = after(line, "wdl", 3);
            if (!score || (*score)[0] != "cp" || !chances) continue;
            const double cp = std::stod((*score)[1]);
            const double win = std::stod((*chances)[0]), loss = std::stod((*chances)[2]);
            EXPECT_NEAR(win, per_mille((c.a - cp) / c.b), 1) << line;
            EXPECT_NEAR(loss, per_mille((c.a + cp) / c.b), 1) << line;
            ++lines;
            unlike_the_other += std::abs(win - per_mille((c.other_a - cp) / c.other_b)) > 2 ||
                                std::abs(loss - per_mille((c.other_a + cp) / c.other_b)) > 2;
        }
        EXPECT_GE(lines, 8) << "network " << c.network;
        EXPECT_GT(unlike_the_other, 0) << "network " << c.network;
    }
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

// A limited search spends a small budget and plays its move after a share
// of its time (at once on stop); a search only `stop` ends is analysis and
// is not limited.
TEST(PlayingPeople, LimitedStrengthSpendsABudgetButAnalysesInFull) {
    EngineProcess engine(QUILLMERE_BINARY);
    engine.send("setoption name UCI_LimitStrength value true");
    engine.send("setoption name UCI_Elo value 1100");
    engine.send("position fen " + std::string(quillmere_test::MIDDLEGAME));
    const auto limited = search_lines(engine, "go wtime 60000 btime 60000 winc 1000 binc 1000");
    ASSERT_GE(limited.size(), 2u);
    const auto nodes = after(limited[limited.size() - 2], "nodes", 1);
    ASSERT_TRUE(nodes) << limited[limited.size() - 2];
    EXPECT_LT(std::stoul((*nodes)[0]), 2000u) << limited[limited.size() - 2];

    // With a move time of ten minutes the budget is spent at once, and the
    // move waits for a share of the time, until stop.
    engine.send("go movetime 600000");
    while (const auto line = engine.read_line(std::chrono::milliseconds(500))) {
        ASSERT_FALSE(line->starts_with("bestmove")) << "the move came before its share of the time";
    }
    engine.send("stop");
    std::optional<std::string> last;
    while ((last = engine.read_line()) && !last->starts_with("bestmove")) {
    }
    ASSERT_TRUE(last) << "stop did not end the wait";

    engine.send("go infinite");
    while (const auto line = engine.read_line()) {
        ASSERT_FALSE(line->starts_with("bestmove")) << "an infinite search ended without stop";
        if (line->starts_with("info depth 8 ")) break;
    }
    engine.send("stop");
    while (const auto line = engine.read_line()) {
        if (line->starts_with("bestmove")) break;
    }
}

// At the lowest level the engine still mates a bare king with a rook or a
// queen within the 50-move rule, against stockfish at full strength.
TEST(PlayingPeople, LowestLevelMatesABareKing) {
    REQUIRE_STOCKFISH();
    const char* fens[] = {
        "8/8/8/4k3/8/8/8/R3K3 w - - 0 1",
        "8/8/3k4/8/8/8/6K1/7R w - - 0 1",
        "7k/8/8/8/8/8/8/KR6 w - - 0 1",
        "8/8/8/8/4k3/8/8/Q6K w - - 0 1",
    };
    EngineProcess quillmere(QUILLMERE_BINARY);
    quillmere.send("setoption name Skill Level value 0");
    EngineProcess stockfish(STOCKFISH);
    stockfish.send("uci");
    stockfish.read_until("uciok");
    for (const char* fen : fens) {
        std::string moves;
        bool mated = false;
        for (int move = 0; move < 50 && !mated; ++move) {
            quillmere.send("position fen " + std::string(fen) + (moves.empty() ? "" : " moves" + moves));
            const auto ours = bestmove_of(search_lines(quillmere, "go wtime 30000 btime 30000 winc 300 binc 300"));
            ASSERT_FALSE(ours.empty() || ours == "0000") << fen << " moves" << moves;
            moves += " " + std::string(ours.back() == ' ' ? ours.substr(0, 4) : ours);
            stockfish.send("position fen " + std::string(fen) + " moves" + moves);
            const auto reply = search_lines(stockfish, "go movetime 20");
            ASSERT_FALSE(reply.empty());
            if (reply.back() == "bestmove (none)") {
                ASSERT_GE(reply.size(), 2u);
                EXPECT_NE(reply[reply.size() - 2].find(" score mate 0"), std::string::npos)
                    << "stalemate: " << fen << " moves" << moves;
                mated = true;
                break;
            }
            moves += " " + reply.back().substr(9, 4);
        }
        EXPECT_TRUE(mated) << "no mate within 50 moves: " << fen << " moves" << moves;
    }
}

// At the lowest level a piece that is attacked and can be saved is saved:
// stockfish still sees the engine's side well ahead after its move.
TEST(PlayingPeople, LowestLevelKeepsItsPieces) {
    REQUIRE_STOCKFISH();
    const char* fens[] = {
        "4k3/pp6/3p4/4N3/8/8/PP6/4K3 w - - 0 1",          // a knight attacked by a pawn
        "4k3/1p3pp1/8/3p4/2B5/8/5PP1/6K1 w - - 0 1",      // a bishop attacked by a pawn
        "6k1/5ppp/8/3q4/8/2N5/5PPP/6K1 b - - 0 1",        // a queen attacked by a knight
        "6k1/5ppp/8/8/3r4/4P2P/5PP1/6K1 b - - 0 1",       // a rook attacked by a pawn
        "r3k3/ppp2ppp/8/8/4n3/3P4/PPP2PPP/R3K3 b Qq - 0 1",  // a knight attacked by a pawn, in a fuller board
    };
    EngineProcess quillmere(QUILLMERE_BINARY);
    quillmere.send("setoption name Skill Level value 0");
    EngineProcess stockfish(STOCKFISH);
    stockfish.send("uci");
    stockfish.read_until("uciok");
    for (const char* fen : fens) {
        for (int game = 0; game < 3; ++game) {  // the budget varies from move to move
            quillmere.send("ucinewgame");
            quillmere.send("position fen " + std::string(fen));
            const auto ours = bestmove_of(search_lines(quillmere, "go wtime 30000 btime 30000 winc 300 binc 300"));
            ASSERT_FALSE(ours.empty()) << fen;
            stockfish.send("position fen " + std::string(fen) + " moves " + ours.substr(0, ours.find(' ')));
            const auto judged = search_lines(stockfish, "go depth 12");
            ASSERT_GE(judged.size(), 2u);
            const auto score = after(judged[judged.size() - 2], "score", 2);
            ASSERT_TRUE(score) << judged[judged.size() - 2];
            // The opponent's view: well behind unless the piece was lost.
            if ((*score)[0] == "cp") {
                EXPECT_LT(std::stol((*score)[1]), -150) << fen << " " << ours;
            } else {
                EXPECT_LE(std::stol((*score)[1]), 0) << fen << " " << ours;  // "mate 0": mated
            }
        }
    }
}
