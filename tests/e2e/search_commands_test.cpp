#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

#include "board/board.hpp"
#include "engine_process.hpp"
#include "search_output.hpp"
#include "test_support.hpp"

using namespace std::chrono_literals;
using quillmere_core::board::Board;
using quillmere_test::EngineProcess;

namespace {

constexpr std::string_view STARTPOS = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

constexpr const char* FALLBACK_MESSAGE = "Search did not return root best move, engine is probably going to blunder!";

// A position as the engine is given it and as the test's own board.
struct Position {
    std::string_view fen;
    std::string_view moves;

    std::string command() const {
        std::string line = "position fen " + std::string(fen);
        if (!moves.empty()) line += " moves " + std::string(moves);
        return line;
    }
    Board board() const { return quillmere_test::setup(fen, moves); }
};

using quillmere_test::Info;
using quillmere_test::is_digits;
using quillmere_test::is_move;
using quillmere_test::expect_clean_quit;
using quillmere_test::expect_quiet;
using quillmere_test::parse_info;
using quillmere_test::playable;
using quillmere_test::read_search;
using quillmere_test::Search;
using quillmere_test::words_of;

// A score's text form: a sign, then pawns with two decimals or "M" and the
// moves to mate.
bool is_score_text(std::string_view text) {
    if (text.size() < 2 || (text[0] != '+' && text[0] != '-')) return false;
    text.remove_prefix(1);
    if (text[0] == 'M') return is_digits(text.substr(1));
    const auto point = text.find('.');
    return point != std::string_view::npos && text.size() - point == 3 && is_digits(text.substr(0, point)) &&
           is_digits(text.substr(point + 1));
}

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const auto& w : words) text += " " + w;
    return text;
}

// Everything written up to the answer to isready: the lines of one search
// and the other replies, each in order.
struct Replies {
    Search search;
    std::vector<std::string> others;
    std::size_t before_bestmove = 0;  // how many of the others came before the bestmove

    // Whether a reply starting with the prefix came, and after the bestmove.
    bool after_bestmove(std::string_view prefix) const {
        for (std::size_t i = 0; i < others.size(); ++i) {
            if (others[i].starts_with(prefix)) return i >= before_bestmove;
        }
        return false;
    }
};

Replies replies_until_ready(EngineProcess& engine) {
    engine.send("isready");
    auto lines = engine.read_until("readyok");
    if (lines.empty()) ADD_FAILURE() << "no readyok";
    Replies replies;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].starts_with("bestmove ")) {
            if (!replies.search.bestmove.empty()) ADD_FAILURE() << "a second " << lines[i];
            replies.search.bestmove = lines[i].substr(9);
            replies.before_bestmove = replies.others.size();
        } else if (const auto info = parse_info(lines[i])) {
            replies.search.infos.push_back(*info);
        } else {
            replies.others.push_back(lines[i]);
        }
    }
    if (replies.search.bestmove.empty()) ADD_FAILURE() << "no bestmove before readyok";
    return replies;
}

// Sends the go command and then `then` (one or more lines): in the same
// write, or once the search has reported its first iteration and so surely
// runs.
void during_search(EngineProcess& engine, const std::string& go, bool at_once, const std::string& then) {
    if (at_once) {
        engine.send_raw(go + "\n" + then + "\n");
        return;
    }
    engine.send(go);
    const auto first = engine.read_line();
    EXPECT_TRUE(first && parse_info(*first)) << first.value_or("<nothing>");
    engine.send(then);
}

struct BenchLine {
    std::uint64_t nodes = 0;
    std::uint64_t ms = 0;
    std::uint64_t nps = 0;
};

// A benchmark line that reads like the pattern, where "#" stands for a
// number and "nodes", "time" and "nps" name the number before or after
// them; checked for its arithmetic: nodes per second from the
// milliseconds, or from the nanoseconds when the total is below one
// millisecond.
std::optional<BenchLine> parse_bench(const std::string& line, std::string_view pattern) {
    const auto words = words_of(line);
    const auto expected = words_of(pattern);
    if (!words || words->size() != expected->size()) {
        ADD_FAILURE() << "not a bench line: " << line;
        return std::nullopt;
    }
    std::vector<std::uint64_t> numbers;
    for (std::size_t i = 0; i < words->size(); ++i) {
        const bool number = (*expected)[i] == "#";
        if (number ? !is_digits((*words)[i]) : (*words)[i] != (*expected)[i]) {
            ADD_FAILURE() << "not a bench line: " << line;
            return std::nullopt;
        }
        if (number) numbers.push_back(std::stoull((*words)[i]));
    }
    // Both forms give the nodes first; the console line then has the time,
    // the command-line summary the speed.
    const bool console = pattern.starts_with("info");
    const BenchLine bench{numbers[0], numbers[console ? 1 : 2], numbers[console ? 2 : 1]};
    if (bench.ms > 0) {
        EXPECT_EQ(bench.nps, bench.nodes * 1000 / bench.ms) << line;
    } else {
        EXPECT_GE(bench.nps, bench.nodes * 1000) << line;
    }
    return bench;
}

constexpr std::string_view CONSOLE_BENCH = "info string nodes # time # nps #";
constexpr std::string_view COMMAND_LINE_BENCH = "# nodes # nps # time";

// Searches in debug and sanitizer builds are many times slower.
constexpr auto BENCH_TIMEOUT = quillmere_test::SLOW_BUILD ? 300'000ms : 60'000ms;

}  // namespace

TEST(ThreadedSearchCommands, GoDepthReportsEachIterationInOrder) {
    struct Case {
        Position position;
        unsigned depth;
    };
    const Case cases[] = {
        {{STARTPOS, ""}, 1},
        {{STARTPOS, ""}, 5},
        {{STARTPOS, "e2e4 c7c5 g1f3"}, 3},
        {{"r1bq1rk1/pp2b1pp/n1pp1n2/3P1p2/2P1p3/2N1P2N/PP2BPPP/R1BQ1RK1 b - - 2 10", ""}, 4},
        {{"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", ""}, 4},
    };
    EngineProcess engine(QUILLMERE_BINARY);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position.command() + " / depth " + std::to_string(c.depth));
        engine.send(c.position.command());
        engine.send("go depth " + std::to_string(c.depth));
        const Search search = read_search(engine);
        ASSERT_FALSE(search.bestmove.empty());

        // A line for each iteration but the last; then the final line,
        // which is the last iteration's own: its depth, score and line, the
        // line starting with the move played. A depth limit of 1 still runs
        // depth 2.
        const unsigned final_depth = std::max(c.depth, 2u);
        ASSERT_EQ(search.infos.size(), final_depth);
        for (std::size_t i = 0; i < search.infos.size(); ++i) {
            const Info& info = search.infos[i];
            EXPECT_EQ(info.depth, i + 1);
            EXPECT_LE(info.hashfull, 1000u);
            EXPECT_TRUE(playable(c.position.board(), info.pv)) << joined(info.pv);
            if (i > 0) {
                EXPECT_GE(info.nodes, search.infos[i - 1].nodes);
            }
        }
        ASSERT_FALSE(search.last().pv.empty());
        EXPECT_EQ(search.last().pv.front(), search.bestmove);
        EXPECT_TRUE(playable(c.position.board(), {search.bestmove}));
    }
    expect_clean_quit(engine);
}

TEST(ThreadedSearchCommands, LimitsEndTheSearchByThemselves) {
    // Each search must end by itself: one that used the wrong clock, or no
    // clock, would not answer within the read's timeout.
    constexpr auto ANY = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        Position position;
        const char* go;
        std::uint64_t min_nodes, max_nodes;
        int reports = 0;  // lines on standard error about the values
    };
    const Case cases[] = {
        {{STARTPOS, ""}, "go nodes 5000", 5000, 5999},
        {{STARTPOS, ""}, "go movetime 200", 0, ANY},
        // No moves to go given as 0: an ordinary clock of one second.
        {{STARTPOS, ""}, "go movestogo 0 wtime 1000 btime 1000", 0, ANY},
        // Black to move thinks on Black's few milliseconds, not on White's
        // hours.
        {{STARTPOS, "e2e4"}, "go wtime 100000000 btime 30", 0, ANY},
        // A negative clock is used up (and reported): the engine moves at once.
        {{STARTPOS, ""}, "go wtime -20 btime -30", 0, ANY, 2},
        {{STARTPOS, ""}, "go movetime -5", 0, ANY, 1},
        // The largest limits are limits still: the deepening ends by itself.
        {{"8/8/8/4k3/8/8/8/4K3 b - - 0 1", ""}, "go depth 32767", 0, ANY},
        {{"8/8/8/4k3/8/8/8/4K3 b - - 0 1", ""}, "go nodes 18446744073709551615", 0, ANY},
    };
    EngineProcess engine(QUILLMERE_BINARY);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.go);
        engine.send(c.position.command());
        engine.send(c.go);
        const Search search = read_search(engine);
        ASSERT_FALSE(search.bestmove.empty());
        EXPECT_TRUE(playable(c.position.board(), {search.bestmove}));
        EXPECT_GE(search.last().nodes, c.min_nodes);
        EXPECT_LE(search.last().nodes, c.max_nodes);
        for (int i = 0; i < c.reports; ++i) {
            EXPECT_TRUE(engine.read_error_line().has_value());
        }
    }
    expect_clean_quit(engine);
}

TEST(ThreadedSearchCommands, UnlimitedSearchesRunUntilStop) {
    for (const char* go : {"go infinite", "go", "go ponder"}) {
        SCOPED_TRACE(go);
        EngineProcess engine(QUILLMERE_BINARY);
        engine.send("stop");  // no search yet: nothing happens
        expect_quiet(engine);

        engine.send(go);
        // Answered while the search runs, without waiting for it.
        for (auto [command, reply] : {std::pair{"isready", "readyok"}, std::pair{"eval", "+0.00"}}) {
            engine.send(command);
            std::optional<std::string> line;
            while ((line = engine.read_line()) && parse_info(*line)) {
            }
            EXPECT_EQ(line, reply) << command;
        }
        engine.send("stop");
        const Search search = read_search(engine);
        EXPECT_TRUE(playable(Board::starting_position(), {search.bestmove})) << search.bestmove;
        expect_quiet(engine);
        expect_clean_quit(engine);
    }
}

// A position whose first iteration alone is millions of nodes, nearly all of
// them captures in quiescence: a spent clock and stop must still end the
// search within its first poll, at depth 1 as at any other, with a legal
// move.
TEST(ThreadedSearchCommands, ClockAndStopHoldInTheFirstIteration) {
    constexpr std::string_view CAPTURE_TREE = "k1q1q1q1/1Q1Q1Q1Q/q1q1q1q1/1Q1Q1Q1Q/q1q5/1Q6/8/7K b - - 0 1";
    constexpr std::uint64_t FAR_BELOW_ONE_ITERATION = 100'000;
    const Position position{CAPTURE_TREE, ""};
    for (const char* go : {"go movetime 1", "go wtime 1 btime 1", "go infinite\nstop"}) {
        SCOPED_TRACE(go);
        EngineProcess engine(QUILLMERE_BINARY);
        engine.send(position.command());
        engine.send(go);
        const Search search = read_search(engine);
        EXPECT_LT(search.last().nodes, FAR_BELOW_ONE_ITERATION);
        EXPECT_TRUE(playable(position.board(), {search.bestmove})) << search.bestmove;
        expect_quiet(engine);
        expect_clean_quit(engine);
    }
}

TEST(ThreadedSearchCommands, MateEndsTheDeepeningEarly) {
    struct Case {
        const char* fen;
        const char* bestmove;
        const char* score;
    };
    const Case cases[] = {
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "a1a8", "mate 1"},
        {"r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1", "a8a1", "mate 1"},
        {"k7/8/1K6/8/8/8/8/7R b - - 0 1", "a8b8", "mate -1"},  // the only move, then Rh8#
        {"7k/8/6K1/8/8/8/8/R7 w - - 99 120", "a1a8", "mate 1"},  // the mate is the hundredth half-move
    };
    EngineProcess engine(QUILLMERE_BINARY);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        engine.send(std::string("position fen ") + c.fen);
        engine.send("go depth 20");
        const Search search = read_search(engine);
        ASSERT_FALSE(search.bestmove.empty());
        EXPECT_EQ(search.bestmove, c.bestmove);
        EXPECT_EQ(search.last().score.text(), c.score);
        EXPECT_LT(search.last().depth, 20u);  // ended by the mate, not by the depth limit
    }
    expect_clean_quit(engine);
}

TEST(ThreadedSearchCommands, RootWithoutLegalMovesAnswersTheNullMove) {
    struct Case {
        const char* fen;
        const char* score;
    };
    const Case cases[] = {
        {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", "mate 0"},  // checkmated
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "cp 0"},    // stalemated
    };
    EngineProcess engine(QUILLMERE_BINARY);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        engine.send(std::string("position fen ") + c.fen);
        engine.send("go depth 3");
        const Search search = read_search(engine);
        EXPECT_EQ(search.bestmove, "0000");
        for (const Info& info : search.infos) {
            EXPECT_EQ(info.score.text(), c.score);
            EXPECT_TRUE(info.pv.empty());
        }
        EXPECT_EQ(engine.read_error_line(), FALLBACK_MESSAGE);
        EXPECT_EQ(engine.read_error_line(), "Engine did not return a move!");
    }
    expect_clean_quit(engine);
}

// The game goes on until a player claims the draw, so a drawn root is
// searched like any other.
TEST(ThreadedSearchCommands, DrawnRootIsSearchedForAMove) {
    const Position cases[] = {
        {STARTPOS, "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8"},  // the start position a third time
        {"4k3/8/8/8/8/8/8/R3K3 w - - 100 80", ""},           // fifty moves without capture or pawn move
    };
    EngineProcess engine(QUILLMERE_BINARY);
    for (const auto& position : cases) {
        SCOPED_TRACE(position.command());
        engine.send(position.command());
        engine.send("go depth 3");
        const Search search = read_search(engine);
        ASSERT_FALSE(search.bestmove.empty());
        EXPECT_TRUE(playable(position.board(), {search.bestmove})) << search.bestmove;
        EXPECT_EQ(search.last().depth, 3u);
    }
    expect_clean_quit(engine);
}

// A printed line ends where the game would be over by the rules as a GUI
// applies them: the third occurrence of a position (an en passant square no
// pawn can take on does not make a position new) or the fifty-move rule.
TEST(ThreadedSearchCommands, LinesEndWhereTheGameIsDrawn) {
    const Position cases[] = {
        // Black's king and White's queen shuffle; the position after
        // ...g7-g5 comes again without its en passant square.
        {"rnb1kbnr/ppq1pppp/3p4/2p5/8/P1N1PP2/1PPP2PP/R1BQKBNR w KQkq - 1 5",
         "b2b4 g8f6 g1e2 e7e6 b4c5 c7c5 e2g3 d6d5 f1d3 h7h5 g3e2 h5h4 c1b2 a7a6 h2h3 e6e5 a3a4 b8c6 e1g1 c5a5 "
         "g1h1 c8e6 d1c1 e8c8 a1b1 a5c7 b2a3 f8a3 c1a3 c6a5 b1b4 a5c4 d3c4 d5c4 f1b1 d8d2 b4b7 c7b7 b1b7 c8b7 "
         "a3b4 b7a8 b4b6 e6c8 e3e4 c8b7 b6c7 f6h5 c7e5 f7f6 e5e7 d2c2 h1g1 h8b8 g1f2 b7c8 e7c5 h5g3 c5c7 g7g5 "
         "c7c6 a8a7 c6c7 a7a8 c7c6 a8a7 c6c7"},
        {"4k3/8/8/8/8/8/3r4/R3K3 w - - 97 80", ""},  // three plies to the fifty-move rule
    };
    // The position as the rules compare positions: the FEN without its en
    // passant square and clocks.
    const auto rule_key = [](const Board& board) {
        const std::string fen = board.fen();
        std::size_t end = 0;
        for (int field = 0; field < 3; ++field) end = fen.find(' ', end) + 1;
        return fen.substr(0, end);
    };
    EngineProcess engine(QUILLMERE_BINARY);
    for (const auto& position : cases) {
        SCOPED_TRACE(position.command());
        engine.send(position.command());
        engine.send("go depth 8");
        const Search search = read_search(engine);
        for (const Info& info : search.infos) {
            Board board = position.board();
            std::vector<std::string> seen;
            for (Board back = board; ; back.pop_move()) {
                seen.push_back(rule_key(back));
                if (back.history.empty()) break;
            }
            for (std::size_t i = 0; i < info.pv.size(); ++i) {
                ASSERT_TRUE(board.push_uci(info.pv[i])) << info.pv[i];
                const auto key = rule_key(board);
                const bool threefold = std::count(seen.begin(), seen.end(), key) >= 2;
                seen.push_back(key);
                if (threefold || board.halfmove_clock >= 100) {
                    EXPECT_EQ(i + 1, info.pv.size()) << "the line goes on after " << info.pv[i] << ":"
                                                     << joined(info.pv);
                    break;
                }
            }
        }
    }
    expect_clean_quit(engine);
}

// Where neither side has mating material the game is drawn, whatever the
// material count says; trading into such a position throws a win away.
TEST(ThreadedSearchCommands, PositionsWithoutMatingMaterialAreDraws) {
    const Position dead_draws[] = {
        {"8/8/4k3/8/8/8/8/3BK3 w - - 0 1", ""},     // king and bishop against king
        {"8/8/4k3/8/8/8/8/3NK3 b - - 0 1", ""},     // king and knight against king
        {"8/8/2b1k3/8/8/8/8/3BK3 w - - 0 1", ""},   // bishops on squares of one colour
        {"R7/8/8/8/8/r7/1k6/4K2B w - - 0 1", "a8a3 b2a3"},  // the trade just made
    };
    EngineProcess engine(QUILLMERE_BINARY);
    for (const auto& position : dead_draws) {
        SCOPED_TRACE(position.command());
        engine.send(position.command());
        engine.send("go depth 8");
        const Search search = read_search(engine);
        for (const Info& info : search.infos) EXPECT_EQ(info.score.text(), "cp 0");
    }
    // Before the trade, rook and bishop against rook keeps winning chances.
    engine.send("position fen R7/8/8/8/8/r7/1k6/4K2B w - - 0 1");
    engine.send("go depth 8");
    const Search search = read_search(engine);
    EXPECT_NE(search.bestmove, "a8a3");
    EXPECT_TRUE(!search.last().score.mate && search.last().score.value > 0) << search.last().score.text();
    expect_clean_quit(engine);
}

TEST(SearchCommands, InspectionBeforeAnySearchFindsNothing) {
    EngineProcess engine(QUILLMERE_BINARY);
    for (const Position position : {Position{STARTPOS, ""}, Position{STARTPOS, "e2e4"}}) {
        engine.send(position.command());
        engine.send("ttentry");
        engine.send("getpv");
        const std::string hash = quillmere_core::board::debug_string(position.board().zobrist_hash);
        EXPECT_EQ(engine.sync(), (std::vector<std::string>{"TT entry for " + hash + ":", "<none>", "PV:"}));
    }
    expect_clean_quit(engine);
}

TEST(ThreadedSearchCommands, InspectionAfterASearchShowsItsResult) {
    const Position position{STARTPOS, "e2e4"};
    EngineProcess engine(QUILLMERE_BINARY);
    engine.send(position.command());
    engine.send("go depth 4");
    const Search search = read_search(engine);
    ASSERT_FALSE(search.bestmove.empty());

    engine.send("ttentry");
    const auto entry = engine.sync();
    ASSERT_EQ(entry.size(), 4u);
    EXPECT_EQ(entry[0], "TT entry for " + quillmere_core::board::debug_string(position.board().zobrist_hash) + ":");
    EXPECT_EQ(entry[1], "depth=4");
    const auto score = words_of(entry[2]);
    ASSERT_TRUE(score && score->size() == 2) << entry[2];
    EXPECT_TRUE((*score)[0].starts_with("score=") && is_score_text((*score)[0].substr(6))) << entry[2];
    EXPECT_TRUE((*score)[1] == "Exact" || (*score)[1] == "Lowerbound" || (*score)[1] == "Upperbound") << entry[2];
    EXPECT_EQ(entry[3], "best_move=" + search.bestmove);

    // The line the final info showed, still in the table.
    engine.send("getpv");
    EXPECT_EQ(engine.sync(), (std::vector<std::string>{"PV:" + joined(search.last().pv)}));

    // makemove without a move plays the table's move.
    engine.send("makemove");
    engine.send("d");
    const auto shown = engine.sync();
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown.front(), "Using best move from TT: " + search.bestmove);
    Board after = position.board();
    ASSERT_TRUE(after.push_uci(search.bestmove));
    EXPECT_EQ(shown[shown.size() - 2], "FEN: " + after.fen());
    engine.send("undomove");
    EXPECT_EQ(engine.sync(), (std::vector<std::string>{"Undid move " + search.bestmove}));
    expect_clean_quit(engine);
}

TEST(ThreadedSearchCommands, CommandsNeedingTheTablesStopAnUnlimitedSearchFirst) {
    struct Case {
        const char* command;
        const char* answer;  // how the line that needs the tables starts; empty for a silent command
    };
    const Case cases[] = {
        {"getpv", "PV:"},
        {"ttentry", "depth="},  // the entry stored by the stopped search
        {"makemove", "Using best move from TT: "},
        {"setoption name Hash value 16", ""},
        {"bench depth 1", "info string nodes "},
    };
    for (const bool at_once : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.command) + (at_once ? " right after go" : " once the search runs"));
            EngineProcess engine(QUILLMERE_BINARY);
            engine.send("setoption name Hash value 1");  // quick to clear for the bench
            during_search(engine, "go infinite", at_once, c.command);
            const Replies replies = replies_until_ready(engine);
            EXPECT_TRUE(playable(Board::starting_position(), {replies.search.bestmove})) << replies.search.bestmove;
            if (*c.answer) {
                EXPECT_TRUE(replies.after_bestmove(c.answer)) << joined(replies.others);
            } else {
                EXPECT_TRUE(replies.others.empty()) << joined(replies.others);
            }
            expect_clean_quit(engine);
        }
    }
}

TEST(ThreadedSearchCommands, CommandsNeedingTheTablesWaitForALimitedSearch) {
    for (const bool at_once : {false, true}) {
        SCOPED_TRACE(at_once ? "right after go" : "once the search runs");
        EngineProcess engine(QUILLMERE_BINARY);
        // The search runs to its depth, then its line is shown.
        during_search(engine, "go depth 5", at_once, "getpv");
        const Replies deep = replies_until_ready(engine);
        EXPECT_EQ(deep.search.last().depth, 5u);
        EXPECT_EQ(deep.before_bestmove, 0u);
        EXPECT_EQ(deep.others, std::vector<std::string>{"PV:" + joined(deep.search.last().pv)});

        // The search runs to its node limit, then its move is played.
        during_search(engine, "go nodes 200000", at_once, "makemove");
        const Replies timed = replies_until_ready(engine);
        EXPECT_GE(timed.search.last().nodes, 200'000u);
        EXPECT_EQ(timed.before_bestmove, 0u);
        ASSERT_EQ(timed.others.size(), 1u);
        EXPECT_TRUE(timed.others[0].starts_with("Using best move from TT: ")) << timed.others[0];
        expect_clean_quit(engine);
    }
}

TEST(ThreadedSearchCommands, UciNewGameStopsTheSearchThenClearsEverything) {
    for (const bool at_once : {false, true}) {
        SCOPED_TRACE(at_once ? "right after go" : "once the search runs");
        const Position position{STARTPOS, "e2e4"};
        EngineProcess engine(QUILLMERE_BINARY);
        engine.send(position.command());
        during_search(engine, "go infinite", at_once, "ucinewgame\nd\n" + position.command() + "\nttentry");
        const Replies replies = replies_until_ready(engine);
        EXPECT_TRUE(playable(position.board(), {replies.search.bestmove})) << replies.search.bestmove;
        EXPECT_EQ(replies.before_bestmove, 0u);
        // The 23 lines of d, then the two of ttentry.
        ASSERT_EQ(replies.others.size(), 25u) << joined(replies.others);
        EXPECT_EQ(replies.others[21], "FEN: " + std::string(STARTPOS));  // the board is the start position again
        EXPECT_EQ(replies.others[24], "<none>");                         // nothing of the stopped search is kept
        expect_clean_quit(engine);
    }
}

TEST(ThreadedSearchCommands, SecondGoWaitsForTheFirst) {
    EngineProcess engine(QUILLMERE_BINARY);
    engine.send_raw("go depth 7\ngo depth 2\n");
    const Search first = read_search(engine);
    EXPECT_EQ(first.last().depth, 7u);  // not cut short by the second go
    const Search second = read_search(engine);
    EXPECT_EQ(second.last().depth, 2u);
    expect_quiet(engine);
    expect_clean_quit(engine);
}

namespace {

// The number of threads of a running process, from /proc.
unsigned thread_count(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("Threads:")) {
            return static_cast<unsigned>(std::stoul(line.substr(8)));
        }
    }
    ADD_FAILURE() << "no thread count for process " << pid;
    return 0;
}

}  // namespace

// Searches that wait behind a running one take no thread of their own, and
// each still answers, in order, once stop has ended them all.
TEST(ThreadedSearchCommands, QueuedSearchesTakeNoThreadEach) {
    constexpr int QUEUED = 1000;
    EngineProcess engine(QUILLMERE_BINARY);
    engine.send("go infinite");
    engine.sync();
    const unsigned running = thread_count(engine.pid());
    std::string flood;
    for (int n = 0; n < QUEUED; ++n) {
        flood += "go depth 1\n";
    }
    engine.send_raw(flood);
    engine.sync();
    EXPECT_EQ(thread_count(engine.pid()), running);
    engine.send("stop");
    for (int n = 0; n <= QUEUED; ++n) {
        const Search search = read_search(engine);
        ASSERT_TRUE(playable(Board::starting_position(), {search.bestmove})) << "search " << n;
    }
    expect_quiet(engine);
    expect_clean_quit(engine);
}

TEST(ThreadedSearchCommands, StopEndsEverySearchStarted) {
    EngineProcess engine(QUILLMERE_BINARY);
    engine.send_raw("go infinite\ngo infinite\nstop\n");
    for (int n = 0; n < 2; ++n) {
        const Search search = read_search(engine);
        EXPECT_TRUE(playable(Board::starting_position(), {search.bestmove})) << search.bestmove;
    }
    expect_quiet(engine);
    expect_clean_quit(engine);
}

TEST(ThreadedSearchCommands, QuitOrEndOfInputDuringASearchEndsTheProgram) {
    struct Case {
        const char* searches;
        bool quit;  // else the input ends
    };
    const Case cases[] = {
        {"go infinite", true},
        {"go infinite", false},
        {"go infinite\ngo infinite", true},
        {"go movetime 100000", false},
        {"go depth 200", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.searches) + (c.quit ? " / quit" : " / end of input"));
        EngineProcess engine(QUILLMERE_BINARY);
        engine.send(c.searches);
        const auto first = engine.read_line();
        EXPECT_TRUE(first && parse_info(*first)) << first.value_or("<nothing>");
        if (c.quit) {
            engine.send("quit");
        } else {
            engine.close_input();
        }
        EXPECT_EQ(engine.wait(5'000ms), 0);
        EXPECT_EQ(engine.read_all_errors(), "");
    }
}

TEST(SearchCommands, SetOptionHashRefusesBadValues) {
    struct Case {
        const char* line;
        const char* error;  // empty: accepted or ignored, silently
    };
    const Case cases[] = {
        {"setoption name Hash", "Could not parse None as usize"},
        {"setoption name Hash value 12x", R"(Could not parse Some("12x") as usize)"},
        {R"(setoption name Hash value 4"2\x)", R"(Could not parse Some("4\"2\\x") as usize)"},
        {"setoption name Hash value 1\t2", R"(Could not parse Some("1\t2") as usize)"},
        {"setoption name Hash value 7\x01", R"(Could not parse Some("7\u{1}") as usize)"},
        {"setoption name Hash value -5", R"(Could not parse Some("-5") as usize)"},
        {"setoption name Hash value 99999999999999999999", R"(Could not parse Some("99999999999999999999") as usize)"},
        {"setoption name Hash value 0", "Invalid value for Hash: 0 (min=1, max=131072)"},
        {"setoption name Hash value 131073", "Invalid value for Hash: 131073 (min=1, max=131072)"},
        {"setoption name Hash value 18446744073709551615",
         "Invalid value for Hash: 18446744073709551615 (min=1, max=131072)"},
        {"setoption name hash value 0", ""},
        {"setoption name Threads value 4", ""},
        {"setoption name Hash value 1", ""},
        {"setoption name Hash value +16", ""},
        {"setoption name Hash value 64", ""},
    };
    EngineProcess engine(QUILLMERE_BINARY);
    for (const auto& c : cases) {
        engine.send(c.line);
        if (*c.error) {
            EXPECT_EQ(engine.read_error_line(), c.error) << c.line;
        }
    }
    expect_quiet(engine);
    expect_clean_quit(engine);  // and the silent ones wrote no error
}

TEST(ThreadedSearchCommands, HashOptionResizesTheTable) {
    // The same search fills a measurable share of a 1 MB table but not of
    // the 32 MB default, so its hashfull tells which table it used.
    struct Case {
        std::vector<std::string> values;
        bool small_table;
        int refused;  // values answered with an error
    };
    const Case cases[] = {
        {{}, false, 0},
        {{"1"}, true, 0},
        {{"1", "0"}, true, 1},  // a refused value keeps the table
        {{"1", "12x"}, true, 1},
        {{"1", "32"}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(joined(c.values));
        EngineProcess engine(QUILLMERE_BINARY);
        for (const auto& value : c.values) engine.send("setoption name Hash value " + value);
        engine.send("setoption name hash value 1");  // not the option's name
        engine.send("go depth 7");
        const Search search = read_search(engine);
        ASSERT_FALSE(search.bestmove.empty());
        if (c.small_table) {
            EXPECT_GT(search.last().hashfull, 0u);
        } else {
            EXPECT_EQ(search.last().hashfull, 0u);
        }
        for (int i = 0; i < c.refused; ++i) EXPECT_TRUE(engine.read_error_line());
        expect_clean_quit(engine);
    }
}

TEST(Bench, ConsoleBenchPrintsOneReproducibleLine) {
    EngineProcess engine(QUILLMERE_BINARY);
    std::optional<std::uint64_t> nodes;
    // Depths 0 and 1 still run the second iteration, so all count alike.
    for (const char* command : {"bench depth 2", "bench depth 2", "bench depth 1", "bench depth 0"}) {
        engine.send(command);
        const auto line = engine.read_line(BENCH_TIMEOUT);
        ASSERT_TRUE(line) << command;
        const auto bench = parse_bench(*line, CONSOLE_BENCH);
        ASSERT_TRUE(bench);
        EXPECT_GT(bench->nodes, 0u);
        if (nodes) {
            EXPECT_EQ(bench->nodes, *nodes) << command;
        }
        nodes = bench->nodes;
    }
    expect_quiet(engine);
    expect_clean_quit(engine);
}

TEST(Bench, CommandLineBenchMatchesTheConsoleBench) {
    EngineProcess tool(QUILLMERE_BINARY, {"bench"});  // standard input stays open: it is not read
    const std::string output = tool.read_all_output(BENCH_TIMEOUT);
    EXPECT_EQ(tool.wait(), 0);
    EXPECT_EQ(tool.read_all_errors(), "");
    ASSERT_TRUE(output.ends_with("\n")) << output;
    ASSERT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
    const auto summary = parse_bench(output.substr(0, output.size() - 1), COMMAND_LINE_BENCH);
    ASSERT_TRUE(summary);

    // The console bench without a depth searches as deep.
    EngineProcess engine(QUILLMERE_BINARY);
    engine.send("bench");
    const auto line = engine.read_line(BENCH_TIMEOUT);
    ASSERT_TRUE(line);
    const auto console = parse_bench(*line, CONSOLE_BENCH);
    ASSERT_TRUE(console);
    EXPECT_EQ(console->nodes, summary->nodes);
    expect_clean_quit(engine);
}

TEST(Bench, BenchWithFurtherArgumentsRunsTheCommandLoop) {
    EngineProcess engine(QUILLMERE_BINARY, {"bench", "extra"});
    expect_quiet(engine);
    expect_clean_quit(engine);
}
