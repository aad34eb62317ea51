// Playing as a GUI expects: pondering, searches that wait for stop, a final
// line that belongs to the move played, refused positions, the Clear Hash
// and Move Overhead options, and go perft.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine_process.hpp"
#include "perft.hpp"
#include "search_output.hpp"
#include "test_support.hpp"

using namespace std::chrono_literals;
using quillmere_core::board::Board;
using namespace quillmere_test;

namespace {

// The counts of the perft tool.
std::uint64_t tool_perft(unsigned depth, const std::string& fen) {
    EngineProcess tool(QUILLMERE_PERFT_BINARY, {std::to_string(depth), fen});
    tool.close_input();
    const std::string output = tool.read_all_output(SEARCH_TIMEOUT);
    EXPECT_EQ(tool.wait(), 0);
    const std::string first = output.substr(0, output.find('\n'));
    EXPECT_TRUE(is_digits(first)) << output;
    return is_digits(first) ? std::stoull(first) : 0;
}

}  // namespace

// Until ponderhit the clock does not hold; from it on the search is the
// timed search of the clock it was given, counted from ponderhit, and by
// the engine's own account it spends no more than that clock then. stop
// answers at once.
TEST(ThreadedPlay, PonderSearchRunsUntilPonderhitOrStop) {
    constexpr std::uint64_t CLOCK = 300;  // ms
    const std::string clock = std::to_string(CLOCK);
    struct Case {
        std::string go;
        const char* ending;
        bool at_once;  // sent with the go, before the search runs
    };
    const Case cases[] = {
        {"go ponder wtime " + clock + " btime " + clock, "ponderhit", false},
        {"go ponder wtime " + clock + " btime " + clock, "ponderhit", true},
        {"go ponder wtime " + clock + " btime " + clock, "stop", false},
        {"go ponder wtime " + clock + " btime " + clock, "stop", true},
        {"go ponder movetime " + std::to_string(CLOCK * 2 / 3), "ponderhit", false},
    };
    const std::vector<std::string> moves = {"e2e4", "e7e5"};  // the expected reply already made
    const Board board = setup(START_FEN, "e2e4 e7e5");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.go + " / " + c.ending + (c.at_once ? " at once" : " later"));
        EngineProcess engine(QUILLMERE_BINARY);
        engine.send("setoption name Ponder value true");
        engine.send(position_command(START_FEN, moves));
        engine.send(c.at_once ? c.go + "\n" + c.ending : c.go);
        Search search;
        std::uint64_t sent_at = 0;  // the search's time at the ending, at the latest
        if (!c.at_once) {
            // Longer than the whole clock without an answer.
            ASSERT_TRUE(read_until_info(engine, search, [](const Info& info) { return info.time > CLOCK; }));
            sent_at = search.last().time;
            engine.send(c.ending);
        }
        ASSERT_TRUE(read_search_into(engine, search));  // after ponderhit by itself
        expect_consistent_answer(search, board);
        EXPECT_LE(search.last().time - sent_at, CLOCK);
        expect_quiet(engine);
        expect_clean_quit(engine);
    }
}

// A search that nothing but stop (or ponderhit) ends waits for it, even
// once it has proven a mate.
TEST(ThreadedPlay, SearchesWithoutALimitWaitForStopEvenAfterAMate) {
    struct Case {
        const char* go;
        std::vector<const char*> endings;  // the search waits after each but the last
    };
    const Case cases[] = {
        {"go infinite", {"stop"}},
        {"go", {"stop"}},
        {"go ponder", {"stop"}},
        {"go ponder wtime 1000 btime 1000", {"stop"}},
        {"go ponder wtime 1000 btime 1000", {"ponderhit"}},
        // Without a clock, ponderhit leaves a search with no limit.
        {"go ponder", {"ponderhit", "stop"}},
        {"go infinite", {"ponderhit", "stop"}},
    };
    const Board board = parse_fen_or_die(MATE_IN_ONE);
    for (const auto& c : cases) {
        std::string trace = c.go;
        for (const char* ending : c.endings) trace += std::string(" / ") + ending;
        SCOPED_TRACE(trace);
        EngineProcess engine(QUILLMERE_BINARY);
        engine.send(position_command(MATE_IN_ONE));
        engine.send(c.go);
        Search search;
        ASSERT_TRUE(read_until_info(engine, search, [](const Info& info) { return info.score.mate; }));
        for (std::size_t i = 0; i < c.endings.size(); ++i) {
            expect_no_bestmove_for(engine, search, 200ms);
            engine.send(c.endings[i]);
        }
        ASSERT_TRUE(read_search_into(engine, search));
        EXPECT_EQ(search.bestmove, "a1a8");
        EXPECT_EQ(search.last().score.text(), "mate 1");
        expect_consistent_answer(search, board);
        expect_quiet(engine);
        expect_clean_quit(engine);
    }
}

TEST(ThreadedPlay, PonderMoveComesWithThePonderOption) {
    const std::string_view fens[] = {START_FEN, MIDDLEGAME, KIWIPETE, MATE_IN_ONE};
    for (const bool ponder : {true, false}) {
        EngineProcess engine(QUILLMERE_BINARY);
        if (ponder) engine.send("setoption name Ponder value true");
        for (const std::string_view fen : fens) {
            SCOPED_TRACE(std::string(fen) + (ponder ? " / Ponder on" : " / Ponder off"));
            const Board board = parse_fen_or_die(fen);
            engine.send(position_command(fen));
            engine.send("go depth 6");
            const Search search = read_search(engine);
            expect_consistent_answer(search, board, ponder);
            // Nothing replies to a mate; everything else has a reply.
            EXPECT_EQ(search.ponder.empty(), !ponder || fen == MATE_IN_ONE) << search.ponder;
        }
        expect_clean_quit(engine);
    }
}

// Short timed searches are often cut off in an unfinished iteration, some
// after a new best move was found in it: the final line is still the one
// of the move played, with the ponder move after it.
TEST(ThreadedPlay, FinalLineBelongsToTheMovePlayedInShortTimedSearches) {
    struct Round {
        std::vector<Board> boards;
        std::vector<const char*> goes;  // taken in turn
    };
    std::vector<Board> bench;
    for (const std::string_view fen : BENCH_FENS) bench.push_back(parse_fen_or_die(fen));
    const Round rounds[] = {
        // Less than the move overhead: the search stops at its first look at
        // the clock. A fixed time always ends in an unfinished iteration.
        {bench, {"go movetime 10", "go movetime 30"}},
        {bench, {"go movetime 30", "go movetime 10"}},
        {random_playout_boards(17, 1, 12),
         {"go wtime 150 btime 150 winc 10 binc 10", "go wtime 100 btime 100 movestogo 2"}},
    };
    EngineProcess engine(QUILLMERE_BINARY);
    engine.send("setoption name Ponder value true");
    std::size_t searched = 0;
    for (const Round& round : rounds) {
        for (const Board& board : round.boards) {
            if (board.legal_moves().empty()) continue;
            const char* go = round.goes[searched % round.goes.size()];
            SCOPED_TRACE(board.fen() + " / " + go);
            engine.send(position_command(board.fen()));
            engine.send(go);
            expect_consistent_answer(read_search(engine), board);
            ++searched;
        }
    }
    EXPECT_GE(searched, 140u);
    expect_clean_quit(engine);
}

// A position the engine could not set up is not searched: go answers the
// null move with the reason on standard error until a position is set in
// full or a new game starts. The console commands work on the kept board.
TEST(ThreadedPlay, RefusedPositionAnswersTheNullMove) {
    struct Case {
        std::string line;
        std::string error;
        Board kept;
    };
    const std::string start = "position startpos moves d2d4";
    const Case cases[] = {
        {"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQxq - 0 1",
         "Could not parse fen: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQxq - 0 1 (Expected `-` or some "
         "combination of `KQkq` as the castling state)",
         setup(START_FEN, "d2d4")},
        {"position fen 8/8/8/8/8/8/8/K7 w - - 0 1 moves a1a2",
         "Could not parse fen: 8/8/8/8/8/8/8/K7 w - - 0 1 (Expected exactly one black king but found 0)",
         setup(START_FEN, "d2d4")},
        {"position startpos moves e2e4 e7e5 e1e2 e8e7 a1a8 g1f3", "Invalid move received: a1a8",
         setup(START_FEN, "e2e4 e7e5 e1e2 e8e7")},
        {"position fen " + std::string(KIWIPETE) + " moves e1g1 a8a1", "Invalid move received: a8a1",
         setup(KIWIPETE, "e1g1")},
        // Lines that do not read in full: what did read is set up, as far as
        // it goes, and the position is refused.
        {"position startpos moves e2e4 zzzz e7e5", "Could not read position: zzzz is not a move",
         setup(START_FEN, "e2e4")},
        {"position startpos moves e2e4 e9e5", "Could not read position: e9e5 is not a move", setup(START_FEN, "e2e4")},
        {"position startpos moves 0000", "Could not read position: 0000 is not a move", setup(START_FEN, "")},
        {"position startpos moves e2e4 e7", "Could not read position: e7 is not a move", setup(START_FEN, "e2e4")},
        {"position startpos moves e2e4 @@@@ e7e5", "Could not read position: @@@@ is not a move",
         setup(START_FEN, "e2e4")},
        {"position startpos e7e5", "Could not read position: e7e5 where moves or the end of the line should be",
         setup(START_FEN, "")},
        {"position fen " + std::string(KIWIPETE) + " e1g1",
         "Could not read position: e1g1 where moves or the end of the line should be", setup(KIWIPETE, "")},
        // A base that does not read keeps the board as it was.
        {"position fen 8/8/8/4k3/8/8/8/4K3 w - -", "Could not read position: the fen has 4 of its 6 fields",
         setup(START_FEN, "d2d4")},
        {"position fen", "Could not read position: the fen has 0 of its 6 fields", setup(START_FEN, "d2d4")},
        {"position", "Could not read position: it names no position (startpos or fen)", setup(START_FEN, "d2d4")},
        {"position sideways moves e2e4", "Could not read position: sideways is neither startpos nor fen",
         setup(START_FEN, "d2d4")},
    };
    const char* goes[] = {"go depth 3", "go infinite", "go ponder wtime 1000 btime 1000", "go movetime 100000"};
    const char* recoveries[] = {"ucinewgame", "position startpos moves g1f3"};
    for (const auto& c : cases) {
        for (const char* recovery : recoveries) {
            SCOPED_TRACE(c.line + " / " + recovery);
            EngineProcess engine(QUILLMERE_BINARY);
            engine.send(start);
            engine.send(c.line);
            EXPECT_EQ(engine.read_error_line(), c.error);
            for (const char* go : goes) {
                engine.send(go);
                EXPECT_EQ(engine.read_line(), "bestmove 0000") << go;
                EXPECT_EQ(engine.read_error_line(), "Not searching: the last position was refused (" + c.error + ")");
            }
            engine.send("d");
            const auto shown = engine.sync();
            ASSERT_GE(shown.size(), 2u);
            EXPECT_EQ(shown[shown.size() - 2], "FEN: " + c.kept.fen());

            engine.send(recovery);
            engine.send("go depth 2");
            const Search search = read_search(engine);
            EXPECT_TRUE(playable(recovery == recoveries[0] ? Board::starting_position() : setup(START_FEN, "g1f3"),
                                 {search.bestmove}))
                << search.bestmove;
            expect_clean_quit(engine);
        }
    }
}

// Clear Hash empties the transposition table and the history, as a new
// game does: the next search is the one of a fresh engine. It waits for a
// limited search and stops one that only stop would end.
TEST(ThreadedPlay, ClearHashEmptiesTheTables) {
    const std::string position = position_command(MIDDLEGAME);
    const auto nodes_of = [&](EngineProcess& engine) {
        engine.send("go depth 8");
        return read_search(engine).last().nodes;
    };
    const auto entry_of = [](EngineProcess& engine) {
        engine.send("ttentry");
        const auto lines = engine.sync();
        return lines.size() >= 2 ? lines[1] : "<no entry line>";
    };
    EngineProcess fresh(QUILLMERE_BINARY);
    fresh.send(position);
    const std::uint64_t fresh_nodes = nodes_of(fresh);

    EngineProcess engine(QUILLMERE_BINARY);
    engine.send(position);
    EXPECT_EQ(nodes_of(engine), fresh_nodes);
    EXPECT_NE(nodes_of(engine), fresh_nodes);  // the table and the history help the second time
    EXPECT_TRUE(entry_of(engine).starts_with("depth=")) << entry_of(engine);
    engine.send("setoption name Clear Hash");
    EXPECT_EQ(entry_of(engine), "<none>");
    EXPECT_EQ(nodes_of(engine), fresh_nodes);

    struct Case {
        const char* go;
        unsigned depth;  // the limited search's own depth; 0 for one without a limit
    };
    for (const Case c : {Case{"go depth 7", 7}, Case{"go infinite", 0}}) {
        SCOPED_TRACE(c.go);
        engine.send(c.go);
        Search search;
        ASSERT_TRUE(read_until_info(engine, search, [](const Info&) { return true; }));
        engine.send("setoption name Clear Hash");
        ASSERT_TRUE(read_search_into(engine, search));  // without a stop
        if (c.depth) {
            EXPECT_EQ(search.last().depth, c.depth);
        }
        EXPECT_EQ(entry_of(engine), "<none>");
    }
    expect_clean_quit(engine);
}

// The margin kept back from the clock. With more margin than the clock
// allows, the search is the one of a used-up clock (which stops at its
// first look at the clock); with none, the search goes deeper. A fixed move
// time gives at most a fifth of itself to the margin, so even the largest
// margin leaves most of it to search.
TEST(ThreadedPlay, MoveOverheadChangesTheTimeUsed) {
    struct Case {
        const char* go;
        const char* used_up;  // the same limit with no time left
        bool fixed;           // a fixed move time
    };
    const Case cases[] = {{"go wtime 10000 btime 10000", "go wtime 0 btime 0", false},
                          {"go movetime 300", "go movetime 0", true}};
    const auto final_line = [](const char* overhead, const char* go) {
        EngineProcess engine(QUILLMERE_BINARY);
        if (overhead) engine.send(std::string("setoption name Move Overhead value ") + overhead);
        engine.send(go);
        const Search search = read_search(engine);
        expect_consistent_answer(search, Board::starting_position(), false);
        expect_clean_quit(engine);
        return search.last();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.go);
        const Info used_up = final_line(nullptr, c.used_up);
        const Info large = final_line("5000", c.go);
        if (c.fixed) {
            EXPECT_GT(large.depth, used_up.depth);
            continue;
        }
        const Info none = final_line("0", c.go);
        EXPECT_EQ(large.nodes, used_up.nodes);
        EXPECT_EQ(large.depth, used_up.depth);
        EXPECT_GT(none.depth, large.depth);
    }
}

// The counts of go perft: each move's against the move generator's own
// perft (which the perft tool runs too), the total against the perft tool
// and the known counts.
TEST(Play, GoPerftCountsAsThePerftTool) {
    struct Case {
        std::string_view fen;
        const char* moves;
        unsigned depth;
        std::uint64_t total;  // 0: as the tool counts
    };
    const Case cases[] = {
        {START_FEN, "", 0, 1},
        {START_FEN, "", 1, 20},
        {START_FEN, "", 3, 8902},
        {KIWIPETE, "", 2, 2039},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", "", 4, 43238},
        {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", "", 3, 9467},
        {START_FEN, "e2e4 d7d5 e4e5 f7f5", 2, 0},  // an en passant capture among the moves
    };
    EngineProcess engine(QUILLMERE_BINARY);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " moves " + c.moves + " / perft " + std::to_string(c.depth));
        const Board board = setup(c.fen, c.moves);
        engine.send(*c.moves ? "position fen " + std::string(c.fen) + " moves " + c.moves : position_command(c.fen));
        engine.send("go perft " + std::to_string(c.depth));
        const auto lines = engine.sync();
        const auto moves = c.depth == 0 ? std::vector<std::string>{} : legal_move_texts(board);
        ASSERT_EQ(lines.size(), moves.size() + 2);
        // One line per legal move, in generation order, then the total.
        std::uint64_t sum = 0;
        for (std::size_t i = 0; i < moves.size(); ++i) {
            const std::string prefix = moves[i] + ": ";
            ASSERT_TRUE(lines[i].starts_with(prefix) && is_digits(lines[i].substr(prefix.size()))) << lines[i];
            const std::uint64_t count = std::stoull(lines[i].substr(prefix.size()));
            Board child = after(board, moves[i]);
            EXPECT_EQ(count, quillmere_core::perft::perft(child, c.depth - 1)) << moves[i];
            sum += count;
        }
        EXPECT_EQ(lines[moves.size()], "");
        const std::uint64_t total = c.total ? c.total : tool_perft(c.depth, board.fen());
        EXPECT_EQ(lines.back(), "Nodes searched: " + std::to_string(total));
        EXPECT_EQ(sum, c.depth == 0 ? 0 : total);
        if (c.total) {
            EXPECT_EQ(tool_perft(c.depth, board.fen()), c.total);
        }
    }
    expect_clean_quit(engine);
}

// A count that would take hours ends at `stop` or `quit` like a search, and
// still prints what it has counted: the moves finished, a blank line, and a
// total marked as partial, so that a client waiting for the total is
// answered and cannot take it for the whole count.
TEST(Play, StopAndQuitEndALongPerftWithAPartialTotal) {
    const std::vector<std::string> moves = legal_move_texts(Board::starting_position());
    // The lines up to the total: each finished move with its count, in the
    // generator's order, then the blank line and the partial total.
    const auto expect_partial = [&](const std::vector<std::string>& lines) {
        ASSERT_GE(lines.size(), 2u);
        const std::size_t counted = lines.size() - 2;
        ASSERT_LT(counted, moves.size());
        std::uint64_t sum = 0;
        for (std::size_t i = 0; i < counted; ++i) {
            const std::string prefix = moves[i] + ": ";
            ASSERT_TRUE(lines[i].starts_with(prefix) && is_digits(lines[i].substr(prefix.size()))) << lines[i];
            sum += std::stoull(lines[i].substr(prefix.size()));
        }
        EXPECT_EQ(lines[counted], "");
        EXPECT_EQ(lines.back(), "Nodes searched: " + std::to_string(sum) + " (partial: stopped after " +
                                    std::to_string(counted) + " of " + std::to_string(moves.size()) + " moves)");
    };
    EngineProcess engine(QUILLMERE_BINARY);
    engine.send("go perft 10");
    engine.send("stop");
    engine.send("isready");
    std::vector<std::string> lines;
    while (const auto line = engine.read_line()) {
        if (*line == "readyok") break;
        lines.push_back(*line);
    }
    expect_partial(lines);

    engine.send("go perft 10");
    engine.send("quit");
    EXPECT_EQ(engine.wait(), 0);
    lines.clear();
    while (const auto line = engine.read_line()) {
        lines.push_back(*line);
    }
    expect_partial(lines);
}

namespace {

// A game as a pondering GUI plays it, against an opponent that replies at
// once: after each move with a ponder move the engine ponders on that
// reply; the opponent plays it two times in three (ponderhit) and another
// move otherwise (stop, then a search of the position reached). Every go
// gets exactly one bestmove, every move is legal, and the engine never
// uses more of its clock than it has, by its own account.
void play_pondering_game(unsigned threads) {
    constexpr std::uint64_t START_CLOCK = 2000;  // ms, both sides
    constexpr std::uint64_t INCREMENT = 20;
    constexpr int MOVES = 20;
    EngineProcess engine(QUILLMERE_BINARY);
    engine.send("setoption name Threads value " + std::to_string(threads));
    engine.send("setoption name Ponder value true");
    engine.send("ucinewgame");
    Board board = Board::starting_position();
    std::vector<std::string> moves;
    std::uint64_t clock = START_CLOCK;  // the engine's; it plays White
    const auto clock_fields = [&] {
        return " wtime " + std::to_string(clock) + " btime " + std::to_string(START_CLOCK) + " winc " +
               std::to_string(INCREMENT) + " binc " + std::to_string(INCREMENT);
    };
    const auto game_over = [&] { return board.legal_moves().empty(); };

    // The ponder search under way: its lines, whether the opponent's reply
    // is the one it ponders on, and its time when the opponent replied.
    std::optional<Search> pondering;
    bool hit = false;
    std::uint64_t replied_at = 0;
    Board ponder_board;
    int hits = 0, misses = 0;
    for (int n = 0; n < MOVES; ++n) {
        SCOPED_TRACE("move " + std::to_string(n + 1) + " after" + joined(moves));
        Search search;
        std::uint64_t used = 0;  // what the engine says it spent of its clock
        if (pondering && hit) {
            ++hits;
            engine.send("ponderhit");
            ASSERT_TRUE(read_search_into(engine, *pondering));
            search = *pondering;
            // It searched at most this long since the opponent replied.
            used = search.last().time - replied_at;
        } else {
            if (pondering) {
                ++misses;
                engine.send("stop");
                ASSERT_TRUE(read_search_into(engine, *pondering));
                EXPECT_TRUE(playable(ponder_board, {pondering->bestmove})) << pondering->bestmove;
            }
            engine.send(position_command(START_FEN, moves));
            engine.send("go" + clock_fields());
            search = read_search(engine);
            used = search.last().time;
        }
        pondering.reset();
        expect_consistent_answer(search, board);
        ASSERT_LE(used, clock);
        clock = clock - used + INCREMENT;
        board = after(board, search.bestmove);
        moves.push_back(search.bestmove);
        if (game_over()) break;

        // The opponent's reply; the engine ponders on the one it expects.
        const auto legal = legal_move_texts(board);
        hit = !search.ponder.empty() && n % 3 != 2;
        std::string reply = hit ? search.ponder : legal[static_cast<std::size_t>(n * 7) % legal.size()];
        if (!hit && reply == search.ponder) reply = legal[(static_cast<std::size_t>(n * 7) + 1) % legal.size()];
        if (!search.ponder.empty()) {
            std::vector<std::string> expected = moves;
            expected.push_back(search.ponder);
            ponder_board = after(board, search.ponder);
            engine.send(position_command(START_FEN, expected));
            engine.send("go ponder" + clock_fields());
            pondering.emplace();
            // The opponent thinks while the engine ponders.
            ASSERT_TRUE(read_until_info(engine, *pondering,
                                        [](const Info& info) { return info.depth >= 4 || info.score.mate; }));
            replied_at = pondering->last().time;
        }
        board = after(board, reply);
        moves.push_back(reply);
        if (game_over()) break;
    }
    if (pondering) {
        engine.send("stop");
        read_search_into(engine, *pondering);
    }
    EXPECT_GT(hits, 0);
    EXPECT_GT(misses, 0);
    expect_quiet(engine);
    expect_clean_quit(engine);
}

}  // namespace

TEST(ThreadedPlay, PondersThroughAGameAsAGuiDoes) {
    for (const unsigned threads : {1u, 2u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        play_pondering_game(threads);
    }
}
