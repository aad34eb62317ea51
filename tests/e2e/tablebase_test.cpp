// The Syzygy options through the binary: loading the tables, bad folders and
// bad files, the moves and scores of positions within the tables (checked
// against Debian's stockfish, which reads the same tables with code of its
// own), tbhits, won endings played out within the 50-move rule, and the
// engine without tables, which must search exactly as it always has.

#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine_process.hpp"
#include "stockfish_tables.hpp"
#include "search_output.hpp"
#include "test_support.hpp"

using namespace quillmere_test;
using quillmere_core::board::Board;
namespace fs = std::filesystem;

namespace {

#ifdef QUILLMERE_SYZYGY_TEST_DIR
const std::string TABLES = QUILLMERE_SYZYGY_TEST_DIR;
#else
const std::string TABLES;
#endif
using quillmere_test::STOCKFISH;

// Skips the test unless the engine was built with Fathom and the 4-piece
// tables are made for the tests.
#define REQUIRE_TABLES()                                                                                        \
    do {                                                                                                        \
        if (TABLES.empty()) {                                                                                   \
            GTEST_SKIP() << "Syzygy tests skipped: built without libfathom-dev, or the tablebase generator "    \
                            "../shared/tools/syzygy is absent";                                                 \
        }                                                                                                       \
    } while (false)

#define REQUIRE_STOCKFISH()                                                                             \
    do {                                                                                                \
        if (access(STOCKFISH, X_OK) != 0) GTEST_SKIP() << "Debian's stockfish is not installed";     \
    } while (false)

// A position's value for the side to move, as both engines report it.
using Result = quillmere_test::TableResult;

// Quillmere's score: tablebase wins and losses are reported as 20,000
// centipawns less their distance in plies (above 19,000), a draw is 0.
std::optional<Result> quillmere_class(const InfoScore& score) {
    if (score.mate) return score.value > 0 ? Result::Win : Result::Loss;
    if (score.value > 19'000 && score.value <= 20'000) return Result::Win;
    if (score.value < -19'000 && score.value >= -20'000) return Result::Loss;
    if (score.value == 0) return Result::Draw;
    return std::nullopt;  // not a table's result
}

// Quillmere with the 4-piece tables loaded.
void load_tables(EngineProcess& engine, const std::string& path = TABLES) {
    engine.send("setoption name SyzygyPath value " + path);
    EXPECT_EQ(engine.sync(), std::vector<std::string>{"info string Found 35 tablebases"});
}

// A legal move, which the final line starts with; every line legal.
void expect_legal_answer(const Search& search, std::string_view fen) {
    const Board board = parse_fen_or_die(fen);
    ASSERT_TRUE(playable(board, {search.bestmove})) << search.bestmove;
    for (const Info& info : search.infos) EXPECT_TRUE(playable(board, info.pv)) << joined(info.pv);
    ASSERT_FALSE(search.last().pv.empty());
    EXPECT_EQ(search.last().pv.front(), search.bestmove);
}

Search search(EngineProcess& engine, std::string_view fen, const std::string& go) {
    engine.send(position_command(fen));
    engine.send(go);
    return read_search(engine);
}

// A private folder, removed with everything in it at the end of the test.
struct TempFolder {
    fs::path path;
    TempFolder() {
        std::string name = (fs::temp_directory_path() / "quillmere-tb-e2e-XXXXXX").string();
        EXPECT_NE(::mkdtemp(name.data()), nullptr);
        path = name;
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
};

constexpr std::string_view KQK = "8/8/8/4k3/8/8/8/KQ6 w - - 0 1";
// Five pieces: outside the 4-piece tables until a capture.
constexpr std::string_view KQRKR = "8/8/4k3/8/8/2r5/8/KQR5 w - - 0 1";

}  // namespace

// ---------------------------------------------------------------- options and loading

TEST(TablebaseOptions, BadValuesAreRefusedAsForTheOtherOptions) {
    EngineProcess engine(QUILLMERE_BINARY);
    const std::pair<const char*, const char*> cases[] = {
        {"setoption name SyzygyProbeDepth value 0", "Invalid value for SyzygyProbeDepth: 0 (min=1, max=100)"},
        {"setoption name SyzygyProbeDepth value 101", "Invalid value for SyzygyProbeDepth: 101 (min=1, max=100)"},
        {"setoption name SyzygyProbeLimit value 8", "Invalid value for SyzygyProbeLimit: 8 (min=0, max=7)"},
        {"setoption name SyzygyProbeLimit value -1", "Could not parse Some(\"-1\") as usize"},
        {"setoption name SyzygyProbeLimit", "Could not parse None as usize"},
        {"setoption name Syzygy50MoveRule value yes", "Could not parse Some(\"yes\") as bool"},
        {"setoption name Syzygy50MoveRule", "Could not parse None as bool"},
    };
    for (const auto& [command, error] : cases) {
        SCOPED_TRACE(command);
        engine.send(command);
        EXPECT_EQ(engine.read_error_line(), error);
    }
    expect_quiet(engine);
    expect_clean_quit(engine);
}

TEST(TablebaseOptions, SyzygyPathLoadsTheTablesAndSaysHowMany) {
    REQUIRE_TABLES();
    EngineProcess engine(QUILLMERE_BINARY);
    load_tables(engine);
    // Loaded: the root is ranked by the tables and its score is theirs.
    const Search loaded = search(engine, KQK, "go depth 3");
    EXPECT_EQ(quillmere_class(loaded.last().score), Result::Win) << loaded.last().score.text();
    EXPECT_GE(loaded.last().tbhits, 1u);

    // An empty folder, or the empty path (as "<empty>" too), unloads them.
    const TempFolder empty;
    for (const std::string& value : std::vector<std::string>{" value " + empty.path.string(), " value <empty>", ""}) {
        SCOPED_TRACE(value);
        load_tables(engine);
        engine.send("setoption name SyzygyPath" + value);
        EXPECT_EQ(engine.sync(), std::vector<std::string>{"info string Found 0 tablebases"});
        const Search unloaded = search(engine, KQK, "go depth 3");
        EXPECT_EQ(unloaded.last().tbhits, 0u);
        EXPECT_FALSE(quillmere_class(unloaded.last().score)) << unloaded.last().score.text();
    }
    expect_quiet(engine);
    expect_clean_quit(engine);
}

TEST(TablebaseOptions, FolderThatDoesNotExistIsReportedAndLoadsNothing) {
    REQUIRE_TABLES();
    EngineProcess engine(QUILLMERE_BINARY);
    load_tables(engine);
    engine.send("setoption name SyzygyPath value /nonexistent/syzygy");
    EXPECT_EQ(engine.sync(), std::vector<std::string>{"info string Found 0 tablebases"});
    EXPECT_EQ(engine.read_error_line(), "Syzygy folder /nonexistent/syzygy does not exist");
    const Search unloaded = search(engine, KQK, "go depth 3");
    EXPECT_EQ(unloaded.last().tbhits, 0u);

    // The folders that exist still load.
    engine.send("setoption name SyzygyPath value /nonexistent/syzygy:" + TABLES);
    EXPECT_EQ(engine.sync(), std::vector<std::string>{"info string Found 35 tablebases"});
    EXPECT_EQ(engine.read_error_line(), "Syzygy folder /nonexistent/syzygy does not exist");
    expect_quiet(engine);
    expect_clean_quit(engine);
}

// Loading waits for a search that has limits and stops one that only
// `stop` would end, as a change of Hash does; the search reports first.
TEST(TablebaseOptions, LoadingDuringASearchEndsItFirst) {
    REQUIRE_TABLES();
    EngineProcess engine(QUILLMERE_BINARY);
    engine.send(position_command(KQRKR));
    engine.send("go infinite");
    engine.send("setoption name SyzygyPath value " + TABLES);
    const Search stopped = read_search(engine);
    EXPECT_EQ(stopped.last().tbhits, 0u);
    EXPECT_EQ(engine.sync(), std::vector<std::string>{"info string Found 35 tablebases"});
    const Search loaded = search(engine, KQRKR, "go depth 6");
    EXPECT_GT(loaded.last().tbhits, 0u);
    expect_quiet(engine);
    expect_clean_quit(engine);
}

// A table cut short in a copy of the set is left out with a message; the
// others load, and searches whose lines reach its material, or start in it,
// still end with a legal move.
TEST(TablebaseOptions, TruncatedTableIsLeftOutAndSearchesGoOn) {
    REQUIRE_TABLES();
    const TempFolder copy;
    for (const auto& entry : fs::directory_iterator(TABLES)) {
        fs::copy_file(entry.path(), copy.path / entry.path().filename());
    }
    const fs::path wdl = copy.path / "KQvKR.rtbw";
    const fs::path dtz = copy.path / "KQvKR.rtbz";
    fs::resize_file(wdl, fs::file_size(wdl) / 2);
    fs::resize_file(dtz, 10'000);

    EngineProcess engine(QUILLMERE_BINARY);
    engine.send("setoption name SyzygyPath value " + copy.path.string());
    EXPECT_EQ(engine.sync(), std::vector<std::string>{"info string Found 34 tablebases"});
    for (int i = 0; i < 2; ++i) {
        const auto error = engine.read_error_line();
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->starts_with("Syzygy table " + copy.path.string() + "/KQvKR.rt")) << *error;
        EXPECT_NE(error->find(" left out: it "), std::string::npos) << *error;
    }
    for (const std::string_view fen : {KQRKR, std::string_view("8/8/4k3/8/8/2r5/8/KQ6 w - - 0 1")}) {
        SCOPED_TRACE(fen);
        const Search result = search(engine, fen, "go depth 8");
        expect_legal_answer(result, fen);
    }
    // The tables that loaded still answer.
    const Search kqk = search(engine, KQK, "go depth 3");
    EXPECT_EQ(quillmere_class(kqk.last().score), Result::Win);
    expect_quiet(engine);
    expect_clean_quit(engine);
}

// Sound tables under other tables' names, which ended the process at
// setoption or at the first probing go: each is left out with a message, the
// engine searches those materials as without tables and plays on.
TEST(TablebaseOptions, RenamedTablesAreLeftOutAndSearchesGoOn) {
    REQUIRE_TABLES();
    const TempFolder copy;
    for (const auto& entry : fs::directory_iterator(TABLES)) {
        fs::copy_file(entry.path(), copy.path / entry.path().filename());
    }
    const std::pair<const char*, const char*> renamed[] = {
        {"KQvK.rtbw", "KRvK.rtbw"}, {"KQvK.rtbz", "KRvK.rtbz"}, {"KPvK.rtbw", "KQvK.rtbw"}, {"KBNvK.rtbw", "KBBvK.rtbw"}};
    for (const auto& [held, named] : renamed) {
        fs::copy_file(fs::path(TABLES) / held, copy.path / named, fs::copy_options::overwrite_existing);
    }

    EngineProcess engine(QUILLMERE_BINARY);
    engine.send("setoption name SyzygyPath value " + copy.path.string());
    EXPECT_EQ(engine.sync(), std::vector<std::string>{"info string Found 32 tablebases"});
    std::vector<std::string> errors;
    for (int i = 0; i < 4; ++i) {
        const auto error = engine.read_error_line();
        ASSERT_TRUE(error);
        errors.push_back(*error);
    }
    std::sort(errors.begin(), errors.end());
    const std::string prefix = "Syzygy table " + copy.path.string() + "/";
    EXPECT_EQ(errors, (std::vector<std::string>{
                          prefix + "KBBvK.rtbw left out: it holds the KBNvK table, not KBBvK",
                          prefix + "KQvK.rtbw left out: it does not hold the KQvK table: its header describes another",
                          prefix + "KRvK.rtbw left out: it holds the KQvK table, not KRvK",
                          prefix + "KRvK.rtbz left out: it holds the KQvK table, not KRvK",
                      }));
    for (const std::string_view fen : {"8/8/8/4k3/8/8/8/KR6 w - - 0 1", "8/8/8/4k3/8/8/8/KQ6 w - - 0 1",
                                       "8/8/8/4k3/8/8/8/KBB5 w - - 0 1", "8/8/4k3/8/8/8/8/KR5Q w - - 0 1"}) {
        SCOPED_TRACE(fen);
        const Search result = search(engine, fen, "go depth 6");
        expect_legal_answer(result, fen);
    }
    // The tables that loaded still answer.
    const Search kpk = search(engine, "8/8/8/4k3/8/8/3P4/3K4 w - - 0 1", "go depth 3");
    EXPECT_GE(kpk.last().tbhits, 1u);
    expect_quiet(engine);
    expect_clean_quit(engine);
}

// ---------------------------------------------------------------- results

namespace {

struct Position {
    const char* note;
    const char* fen;
    Result expected;  // the root's value with the 50-move rule
};

const Position POSITIONS[] = {
    {"queen against bare king", "8/8/8/4k3/8/8/8/KQ6 w - - 0 1", Result::Win},
    {"bare king against queen", "8/8/8/4k3/8/8/8/KQ6 b - - 0 1", Result::Loss},
    {"rook against rook", "8/8/4k3/8/8/2r5/8/K6R w - - 0 1", Result::Draw},
    {"a rook against a pawn that runs", "8/8/8/8/8/2K5/5kp1/7R w - - 0 1", Result::Draw},
    {"only taking the queen wins", "8/8/8/8/8/k7/8/KR5q w - - 0 1", Result::Win},
    {"queening stalemates, a rook wins", "8/5P1k/5K2/8/8/8/8/8 w - - 0 1", Result::Win},
    {"en passant wins", "8/8/8/8/3pP3/8/8/K6k b - e3 0 1", Result::Win},
    {"queen too late for the 50-move rule", "8/8/8/4k3/8/8/8/KQ6 w - - 95 1", Result::CursedWin},
    {"bare king saved by the 50-move rule", "8/8/8/4k3/8/8/8/KQ6 b - - 95 1", Result::BlessedLoss},
};

// The result the reported score stands for: cursed wins and blessed losses
// are draws under the 50-move rule, and plain wins and losses without it.
Result reported(Result r, bool rule50) {
    if (r == Result::CursedWin) return rule50 ? Result::Draw : Result::Win;
    if (r == Result::BlessedLoss) return rule50 ? Result::Draw : Result::Loss;
    return r;
}

// Each position searched with `go`: the move keeps the table's result (as
// stockfish ranks that move) and the final score is the table's. The last
// lines of the table's positions ask for a line of play that is not within
// the tables and for search moves.
void expect_moves_keep_the_results(EngineProcess& engine, const std::string& go) {
    quillmere_test::StockfishTables stockfish(TABLES);
    for (const Position& p : POSITIONS) {
        SCOPED_TRACE(std::string(p.note) + " / " + go);
        ASSERT_EQ(stockfish.ask(p.fen).first, p.expected) << "stockfish disagrees with the expected result";
        const Search result = search(engine, p.fen, go);
        expect_legal_answer(result, p.fen);
        EXPECT_EQ(stockfish.ask(p.fen, result.bestmove).first, p.expected) << result.bestmove;
        EXPECT_EQ(quillmere_class(result.last().score), reported(p.expected, true)) << result.last().score.text();
        EXPECT_GE(result.last().tbhits, 1u);
        for (const Info& info : result.infos) {
            EXPECT_EQ(quillmere_class(info.score), reported(p.expected, true)) << info.score.text();
        }
    }
}

}  // namespace

TEST(TablebaseResults, BestMoveKeepsTheTablesResultAsStockfishRanksIt) {
    REQUIRE_TABLES();
    REQUIRE_STOCKFISH();
    EngineProcess engine(QUILLMERE_BINARY);
    load_tables(engine);
    expect_moves_keep_the_results(engine, "go depth 8");
    expect_quiet(engine);
    expect_clean_quit(engine);
}

TEST(ThreadedTablebaseResults, BestMoveKeepsTheTablesResultOnSeveralThreads) {
    REQUIRE_TABLES();
    REQUIRE_STOCKFISH();
    EngineProcess engine(QUILLMERE_BINARY);
    load_tables(engine);
    engine.send("setoption name Threads value 3");
    expect_moves_keep_the_results(engine, "go nodes 20000");
    // Below a root outside the tables every thread probes.
    const Search probed = search(engine, KQRKR, "go depth 10");
    EXPECT_EQ(probed.bestmove, "c1c3");
    EXPECT_EQ(quillmere_class(probed.last().score), Result::Win) << probed.last().score.text();
    EXPECT_GT(probed.last().tbhits, 0u);
    // Several lines: each keeps the result.
    engine.send("setoption name MultiPV value 3");
    const Search lines = search(engine, POSITIONS[4].fen, "go depth 6");
    EXPECT_EQ(lines.bestmove, "b1h1");
    expect_quiet(engine);
    expect_clean_quit(engine);
}

TEST(TablebaseResults, WithoutTheFiftyMoveRuleCursedWinsAreWins) {
    REQUIRE_TABLES();
    EngineProcess engine(QUILLMERE_BINARY);
    load_tables(engine);
    engine.send("setoption name Syzygy50MoveRule value false");
    for (const Position& p : POSITIONS) {
        SCOPED_TRACE(p.note);
        const Search result = search(engine, p.fen, "go depth 4");
        EXPECT_EQ(quillmere_class(result.last().score), reported(p.expected, false)) << result.last().score.text();
    }
    expect_quiet(engine);
    expect_clean_quit(engine);
}

// The score a root the tables rank reports, exactly: a win 20,000
// centipawns, a loss -20,000, a draw 0, with cursed wins and blessed losses
// draws under the 50-move rule and wins and losses without it. Far below the
// mate threshold of any GUI, and no mate: the search finds none this shallow.
TEST(TablebaseResults, RootScoresAreOnTheReportedScale) {
    REQUIRE_TABLES();
    struct Case {
        const char* note;
        const char* fen;
        bool rule50;
        const char* score;  // of every info line
    };
    const Case cases[] = {
        {"win", "8/8/8/4k3/8/8/8/KQ6 w - - 0 1", true, "cp 20000"},
        {"win", "8/8/8/4k3/8/8/8/KQ6 w - - 0 1", false, "cp 20000"},
        {"loss", "8/8/8/4k3/8/8/8/KQ6 b - - 0 1", true, "cp -20000"},
        {"loss", "8/8/8/4k3/8/8/8/KQ6 b - - 0 1", false, "cp -20000"},
        {"draw", "8/8/4k3/8/8/2r5/8/K6R w - - 0 1", true, "cp 0"},
        {"draw", "8/8/4k3/8/8/2r5/8/K6R w - - 0 1", false, "cp 0"},
        {"cursed win", "8/8/8/4k3/8/8/8/KQ6 w - - 95 1", true, "cp 0"},
        {"cursed win", "8/8/8/4k3/8/8/8/KQ6 w - - 95 1", false, "cp 20000"},
        {"blessed loss", "8/8/8/4k3/8/8/8/KQ6 b - - 95 1", true, "cp 0"},
        {"blessed loss", "8/8/8/4k3/8/8/8/KQ6 b - - 95 1", false, "cp -20000"},
    };
    EngineProcess engine(QUILLMERE_BINARY);
    load_tables(engine);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.note) + (c.rule50 ? " with" : " without") + " the 50-move rule");
        engine.send(std::string("setoption name Syzygy50MoveRule value ") + (c.rule50 ? "true" : "false"));
        const Search result = search(engine, c.fen, "go depth 4");
        expect_legal_answer(result, c.fen);
        for (const Info& info : result.infos) EXPECT_EQ(info.score.text(), c.score);
        EXPECT_GE(result.last().tbhits, 1u);
    }
    expect_quiet(engine);
    expect_clean_quit(engine);
}

// Search moves narrow the moves the tables leave: the best of those given
// is played, a winning one when one of them wins.
TEST(TablebaseResults, SearchMovesAreRankedByTheTablesToo) {
    REQUIRE_TABLES();
    EngineProcess engine(QUILLMERE_BINARY);
    load_tables(engine);
    // The rook is pinned on the first rank: taking the queen wins, any other
    // move is mated at once.
    const char* fen = "8/8/8/8/8/k7/8/KR5q w - - 0 1";
    const Search with_winner = search(engine, fen, "go depth 6 searchmoves b1c1 b1h1 b1g1");
    EXPECT_EQ(with_winner.bestmove, "b1h1");
    EXPECT_EQ(quillmere_class(with_winner.last().score), Result::Win);
    const Search without = search(engine, fen, "go depth 6 searchmoves b1c1 b1g1");
    EXPECT_TRUE(without.bestmove == "b1c1" || without.bestmove == "b1g1") << without.bestmove;
    EXPECT_EQ(quillmere_class(without.last().score), Result::Loss) << without.last().score.text();
    expect_quiet(engine);
    expect_clean_quit(engine);
}

// Below the root, positions reached by a capture are probed: tbhits counts
// them, never goes down from one line to the next, and the capture into a
// won ending is found with the table's score. SyzygyProbeLimit and
// SyzygyProbeDepth turn the probes off: the search is then the one without
// tables, node for node.
TEST(TablebaseResults, TbhitsCountTheProbesBelowTheRoot) {
    REQUIRE_TABLES();
    EngineProcess plain(QUILLMERE_BINARY);
    const Search without = search(plain, KQRKR, "go depth 9");

    EngineProcess engine(QUILLMERE_BINARY);
    load_tables(engine);
    const Search probed = search(engine, KQRKR, "go depth 9");
    EXPECT_EQ(probed.bestmove, "c1c3");
    EXPECT_EQ(quillmere_class(probed.last().score), Result::Win);
    EXPECT_GT(probed.last().tbhits, 0u);
    for (std::size_t i = 1; i < probed.infos.size(); ++i) {
        EXPECT_GE(probed.infos[i].tbhits, probed.infos[i - 1].tbhits);
    }
    for (const char* setting : {"SyzygyProbeLimit value 3", "SyzygyProbeDepth value 100", "SyzygyProbeLimit value 0"}) {
        SCOPED_TRACE(setting);
        engine.send("ucinewgame");
        engine.send(std::string("setoption name ") + setting);
        const Search off = search(engine, KQRKR, "go depth 9");
        // With a limit of 3 pieces only captures down to 3 are probed.
        if (std::string_view(setting) != "SyzygyProbeLimit value 3") {
            EXPECT_EQ(off.last().tbhits, 0u);
            ASSERT_EQ(off.infos.size(), without.infos.size());
            for (std::size_t i = 0; i < off.infos.size(); ++i) EXPECT_EQ(off.infos[i].nodes, without.infos[i].nodes);
        }
        engine.send("setoption name SyzygyProbeLimit value 7");
        engine.send("setoption name SyzygyProbeDepth value 1");
    }
    expect_quiet(engine);
    expect_clean_quit(engine);
}

// Both sides played by Quillmere with the tables, from won endings the
// search alone converts slowly or not at all: the winner mates before the
// fifty-move rule can end the game, every move keeping the win.
TEST(TablebaseResults, WonEndingsArePlayedOutToMateWithinTheFiftyMoveRule) {
    REQUIRE_TABLES();
    EngineProcess engine(QUILLMERE_BINARY);
    load_tables(engine);
    for (const char* fen : {"8/8/8/3k4/8/8/8/KBN5 w - - 0 1", "8/8/8/3k4/8/8/8/R6K w - - 0 1"}) {
        SCOPED_TRACE(fen);
        engine.send("ucinewgame");
        Board board = parse_fen_or_die(fen);
        std::vector<std::string> moves;
        bool mated = false;
        for (int ply = 0; ply < 200 && !mated; ++ply) {
            engine.send(position_command(fen, moves));
            engine.send("go nodes 5000");
            const Search reply = read_search(engine);
            ASSERT_TRUE(playable(board, {reply.bestmove})) << reply.bestmove;
            // The side to move at the start wins: its scores say so.
            const Result side = ply % 2 == 0 ? Result::Win : Result::Loss;
            EXPECT_EQ(quillmere_class(reply.last().score), side) << reply.last().score.text() << " after " << joined(moves);
            board = after(board, reply.bestmove);
            moves.push_back(reply.bestmove);
            ASSERT_LT(board.halfmove_clock, 100u) << joined(moves);
            const auto [legal, meta] = board.legal_moves_and_meta();
            if (legal.size() == 0) {
                ASSERT_NE(meta.checkers, 0u) << "stalemate: " << joined(moves);
                ASSERT_EQ(ply % 2, 0) << "the defender mated: " << joined(moves);
                mated = true;
            }
        }
        EXPECT_TRUE(mated) << joined(moves);
    }
    expect_quiet(engine);
    expect_clean_quit(engine);
}

// ---------------------------------------------------------------- without tables

// Node counts of these searches before tablebase support existed: the
// engine without SyzygyPath, with tables loaded and then unloaded, and with
// tables loaded but SyzygyProbeLimit 0 searches exactly as it did. The
// benchmark ignores the tables: its fingerprint stays.
TEST(TablebaseOptions, WithoutTablesTheSearchIsUnchanged) {
    struct Case {
        std::string_view fen;
        std::uint64_t nodes;  // of `go depth 10`
    };
    const Case cases[] = {
        {KQK, 6798},
        {KQRKR, 8622},
        {"8/8/1p2k1p1/3p3p/1p1P1P1P/1P2PK2/8/8 w - - 3 54", 5882},
    };
    const auto expect_unchanged = [&](EngineProcess& engine) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.fen);
            engine.send("ucinewgame");
            const Search result = search(engine, c.fen, "go depth 10");
            EXPECT_EQ(result.last().nodes, c.nodes);
            for (const Info& info : result.infos) EXPECT_EQ(info.tbhits, 0u);
        }
    };
    EngineProcess engine(QUILLMERE_BINARY);
    expect_unchanged(engine);
    if (!TABLES.empty()) {
        load_tables(engine);
        engine.send("setoption name SyzygyProbeLimit value 0");
        expect_unchanged(engine);
        engine.send("setoption name SyzygyProbeLimit value 7");
        engine.send("bench depth 5");
        const auto line = engine.read_line(SEARCH_TIMEOUT);
        ASSERT_TRUE(line);
        EXPECT_TRUE(line->starts_with("info string nodes 125489 ")) << *line;
        engine.send("setoption name SyzygyPath value <empty>");
        EXPECT_EQ(engine.sync(), std::vector<std::string>{"info string Found 0 tablebases"});
        expect_unchanged(engine);
    }
    expect_quiet(engine);
    expect_clean_quit(engine);
}
