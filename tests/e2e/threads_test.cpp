// Searches on several threads: their answers, their node limit, the
// commands that end them, options changed between and during them, and
// the one-thread engine that a switch back to one thread restores.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine_process.hpp"
#include "search_output.hpp"
#include "test_support.hpp"

using namespace std::chrono_literals;
using quillmere_core::board::Board;
using namespace quillmere_test;

namespace {

constexpr std::string_view ENDGAME = "8/8/1p2k1p1/3p3p/1p1P1P1P/1P2PK2/8/8 w - - 3 54";
constexpr std::string_view MATE_IN_TWO = "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1";

std::string threads_option(unsigned threads) { return "setoption name Threads value " + std::to_string(threads); }

// The lines of `ttentry` up to readyok: the entry's first line, "<none>"
// for an empty slot.
std::string entry_of(EngineProcess& engine) {
    engine.send("ttentry");
    const auto lines = engine.sync();
    return lines.size() >= 2 ? lines[1] : "<no entry line>";
}

// The nodes of each iteration line of a search.
std::vector<std::uint64_t> node_counts(const Search& search) {
    std::vector<std::uint64_t> counts;
    for (const Info& info : search.infos) counts.push_back(info.nodes);
    return counts;
}

}  // namespace

// Whatever the number of threads, and however it changes between
// searches, the move is legal and the final line starts with it, with
// several lines too.
TEST(ThreadedSearchThreads, EveryThreadCountPlaysTheMoveOfItsFinalLine) {
    const std::string_view fens[] = {START_FEN, MIDDLEGAME, KIWIPETE, ENDGAME, MATE_IN_TWO};
    const char* goes[] = {"go depth 8", "go movetime 50", "go nodes 30000", "go wtime 500 btime 500 winc 5 binc 5"};
    struct Setting {
        unsigned threads;
        unsigned multipv;
    };
    EngineProcess engine(QUILLMERE_BINARY);
    engine.send("setoption name Ponder value true");
    std::size_t n = 0;
    for (const Setting setting : {Setting{4, 1}, Setting{2, 1}, Setting{4, 3}, Setting{1, 1}}) {
        engine.send(threads_option(setting.threads));
        engine.send("setoption name MultiPV value " + std::to_string(setting.multipv));
        for (const std::string_view fen : fens) {
            const char* go = goes[n++ % std::size(goes)];
            SCOPED_TRACE(std::to_string(setting.threads) + " threads / MultiPV " + std::to_string(setting.multipv) +
                         " / " + std::string(fen) + " / " + go);
            engine.send(position_command(fen));
            engine.send(go);
            const Search search = read_search(engine);
            expect_consistent_answer(search, parse_fen_or_die(fen));
            for (const Info& info : search.infos) expect_sound_info(info, parse_fen_or_die(fen));
        }
    }
    expect_quiet(engine);
    expect_clean_quit(engine);
}

// The node limit counts the nodes of every thread. The main search reads
// the helpers' counts as they publish them, and the helpers stop at their
// next look at the signal, so the total passes the limit a little.
TEST(ThreadedSearchThreads, NodeLimitCountsEveryThread) {
    for (const unsigned threads : {2u, 4u}) {
        EngineProcess engine(QUILLMERE_BINARY);
        engine.send(threads_option(threads));
        for (const std::uint64_t limit : {20'000u, 100'000u}) {
            for (const std::string_view fen : {START_FEN, MIDDLEGAME}) {
                SCOPED_TRACE(std::to_string(threads) + " threads / nodes " + std::to_string(limit) + " / " +
                             std::string(fen));
                engine.send(position_command(fen));
                engine.send("go nodes " + std::to_string(limit));
                const Search search = read_search(engine);
                expect_consistent_answer(search, parse_fen_or_die(fen), false);
                EXPECT_GE(search.last().nodes, limit);
                EXPECT_LE(search.last().nodes, 2 * limit + 4096 * threads);
            }
        }
        expect_clean_quit(engine);
    }
}

// The depth limit holds on every thread: with many more threads than the
// test machine may have cores, the helpers outpace a starved main search,
// and still the final line is of the depth asked for.
TEST(ThreadedSearchThreads, DepthLimitHoldsForEveryThread) {
    EngineProcess engine(QUILLMERE_BINARY);
    engine.send(threads_option(32));
    for (const std::string_view fen : {START_FEN, MIDDLEGAME, KIWIPETE}) {
        for (const unsigned depth : {1u, 6u}) {
            SCOPED_TRACE(std::string(fen) + " / depth " + std::to_string(depth));
            engine.send(position_command(fen));
            engine.send("go depth " + std::to_string(depth));
            const Search search = read_search(engine);
            expect_consistent_answer(search, parse_fen_or_die(fen), false);
            EXPECT_EQ(search.last().depth, std::max(depth, 2u));  // depth 1 is always followed by depth 2
        }
    }
    expect_quiet(engine);
    expect_clean_quit(engine);
}

// stop, ucinewgame, quit and the end of input end the search on every
// thread: the bestmove comes (before the program ends, for the last two),
// and the program exits with status 0.
TEST(ThreadedSearchThreads, StopNewGameAndQuitReachEveryThread) {
    enum class Ending { Stop, NewGame, Quit, EndOfInput };
    struct Case {
        const char* go;
        Ending ending;
        bool at_once;  // the ending sent with the go, as a script pipes commands in
    };
    const Case cases[] = {
        {"go infinite", Ending::Stop, false},       {"go infinite", Ending::NewGame, false},
        {"go infinite", Ending::Quit, false},       {"go infinite", Ending::EndOfInput, false},
        {"go depth 40", Ending::Quit, false},       {"go depth 40", Ending::EndOfInput, false},
        {"go movetime 100000", Ending::Stop, false}, {"go depth 8", Ending::Quit, true},
        {"go depth 8", Ending::EndOfInput, true},   {"go infinite", Ending::Stop, true},
    };
    // 64: more threads than the test machine is likely to have cores, so
    // that they search in turns and the ending must reach waiting threads.
    for (const unsigned threads : {1u, 4u, 64u}) {
        for (const auto& c : cases) {
            const char* names[] = {"stop", "ucinewgame", "quit", "end of input"};
            SCOPED_TRACE(std::to_string(threads) + " threads / " + c.go + " / " + names[static_cast<int>(c.ending)] +
                         (c.at_once ? " at once" : ""));
            EngineProcess engine(QUILLMERE_BINARY);
            engine.send(threads_option(threads));
            engine.send("position startpos");
            engine.send(c.go);
            Search search;
            if (!c.at_once) {
                ASSERT_TRUE(read_until_info(engine, search, [](const Info&) { return true; }));
            }
            switch (c.ending) {
                case Ending::Stop: engine.send("stop"); break;
                case Ending::NewGame: engine.send("ucinewgame"); break;
                case Ending::Quit: engine.send("quit"); break;
                case Ending::EndOfInput: engine.close_input(); break;
            }
            ASSERT_TRUE(read_search_into(engine, search));
            expect_consistent_answer(search, Board::starting_position(), false);
            if (c.ending == Ending::NewGame) {
                EXPECT_EQ(entry_of(engine), "<none>");
            }
            if (c.ending == Ending::Stop || c.ending == Ending::NewGame) {
                expect_quiet(engine);
                engine.send("quit");
            }
            EXPECT_EQ(engine.read_all_output(SEARCH_TIMEOUT), "");
            EXPECT_EQ(engine.wait(SEARCH_TIMEOUT), 0);
            EXPECT_EQ(engine.read_all_errors(), "");
        }
    }
}

// Threads and Hash set during a search: a limited search runs to its end
// first (stop still reaching it meanwhile), a search that only stop would
// end is stopped; then the option applies, and the loop answers on.
TEST(ThreadedSearchThreads, OptionsSetDuringASearchWaitForItOrStopIt) {
    struct Case {
        const char* go;
        const char* command;
        bool then_stop;
        unsigned depth;   // the limited search's depth when it runs to its end; else 0
        bool table_kept;  // else a new, empty table
    };
    const Case cases[] = {
        {"go depth 40", "setoption name Hash value 64", true, 0, false},
        {"go depth 9", "setoption name Hash value 16", false, 9, false},
        {"go infinite", "setoption name Hash value 16", false, 0, false},
        {"go depth 40", "setoption name Threads value 3", true, 0, true},
        {"go depth 9", "setoption name Threads value 2", false, 9, true},
        {"go infinite", "setoption name Threads value 1", false, 0, true},
        {"go depth 40", "setoption name UseNNUE value true", true, 0, true},
        {"go depth 9", "setoption name UseNNUE value true", false, 9, true},
        {"go infinite", "setoption name UseNNUE value false", false, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.go) + " / " + c.command + (c.then_stop ? " / stop" : ""));
        EngineProcess engine(QUILLMERE_BINARY);
        engine.send(threads_option(4));
        engine.send("position startpos");
        engine.send(c.go);
        Search search;
        ASSERT_TRUE(read_until_info(engine, search, [](const Info&) { return true; }));
        engine.send(c.command);
        if (c.then_stop) engine.send("stop");
        ASSERT_TRUE(read_search_into(engine, search));
        expect_consistent_answer(search, Board::starting_position(), false);
        if (c.depth) {
            EXPECT_GE(search.last().depth, c.depth);
        }
        // Applied once the search was over: its entries are in the kept
        // table, none in a new one.
        const std::string entry = entry_of(engine);
        EXPECT_EQ(entry.starts_with("depth="), c.table_kept) << entry;
        EXPECT_EQ(entry == "<none>", !c.table_kept) << entry;
        engine.send("go depth 6");
        expect_consistent_answer(read_search(engine), Board::starting_position(), false);
        expect_clean_quit(engine);
    }
}

// The options back at their defaults and a new game give the searches of
// a fresh engine, node for node.
TEST(ThreadedSearchThreads, DefaultsAgainSearchAsAFreshEngine) {
    struct Case {
        std::vector<std::string> set;    // before a first search
        std::vector<std::string> reset;  // after it
    };
    const Case cases[] = {
        {{threads_option(6)}, {threads_option(1)}},
        {{"setoption name MultiPV value 3", threads_option(2)}, {"setoption name MultiPV value 1", threads_option(1)}},
        {{"setoption name UseNNUE value true", threads_option(2)},
         {"setoption name UseNNUE value false", threads_option(1)}},
    };
    for (const std::string_view fen : {START_FEN, MIDDLEGAME}) {
        SCOPED_TRACE(fen);
        const auto search_of = [&](EngineProcess& engine) {
            engine.send("ucinewgame");
            engine.send(position_command(fen));
            engine.send("go depth 10");
            return read_search(engine);
        };
        EngineProcess fresh(QUILLMERE_BINARY);
        const Search expected = search_of(fresh);
        expect_clean_quit(fresh);
        for (const auto& c : cases) {
            SCOPED_TRACE(joined(c.set));
            EngineProcess engine(QUILLMERE_BINARY);
            for (const auto& line : c.set) engine.send(line);
            engine.send(position_command(fen));
            engine.send("go depth 8");
            expect_consistent_answer(read_search(engine), parse_fen_or_die(fen), false);
            for (const auto& line : c.reset) engine.send(line);
            const Search again = search_of(engine);
            EXPECT_EQ(node_counts(again), node_counts(expected));
            EXPECT_EQ(again.bestmove, expected.bestmove);
            EXPECT_EQ(again.last().pv, expected.last().pv);
            expect_clean_quit(engine);
        }
    }
}
