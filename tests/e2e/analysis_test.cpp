// Analysis as a GUI drives it: several principal variations, a restricted
// root, mate searches, whole lines, and the progress lines of long searches.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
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

// Nf6+ gxf6 Bxf7#
constexpr std::string_view MATE_IN_TWO = "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1";

std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> out;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        if (end > start) out.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// The iteration lines of a several-line search, one group per depth, each
// group in its `multipv` order; the final line (the move played) is not in
// them.
std::vector<std::vector<Info>> depth_groups(const Search& search) {
    std::vector<std::vector<Info>> groups;
    for (std::size_t i = 0; i + 1 < search.infos.size(); ++i) {
        const Info& info = search.infos[i];
        if (groups.empty() || groups.back().front().depth != info.depth) groups.emplace_back();
        groups.back().push_back(info);
    }
    return groups;
}

// One depth's lines: numbered 1 to `count`, distinct first moves each from
// `allowed`, legal, best first.
void expect_ordered_lines(const std::vector<Info>& group, std::size_t count, const std::set<std::string>& allowed,
                          const Board& board) {
    SCOPED_TRACE("depth " + std::to_string(group.front().depth));
    ASSERT_EQ(group.size(), count);
    std::set<std::string> first_moves;
    for (std::size_t i = 0; i < group.size(); ++i) {
        const Info& line = group[i];
        EXPECT_EQ(line.multipv, i + 1);
        expect_sound_info(line, board);
        ASSERT_FALSE(line.pv.empty());
        EXPECT_TRUE(allowed.contains(line.pv.front())) << line.pv.front();
        EXPECT_TRUE(first_moves.insert(line.pv.front()).second) << "a second line starting " << line.pv.front();
        if (i > 0) {
            EXPECT_GE(group[i - 1].score.rank(), line.score.rank()) << "line " << i + 1;
        }
    }
}

std::set<std::string> set_of(const std::vector<std::string>& moves) { return {moves.begin(), moves.end()}; }

}  // namespace

TEST(ThreadedAnalysis, MultiPVLinesAreDistinctLegalAndBestFirst) {
    constexpr unsigned DEPTH = 6;
    EngineProcess engine(QUILLMERE_BINARY);
    engine.send("setoption name MultiPV value 3");
    for (const std::string_view fen : {START_FEN, MIDDLEGAME, KIWIPETE}) {
        SCOPED_TRACE(fen);
        const Board board = parse_fen_or_die(fen);
        engine.send(position_command(fen));
        engine.send("go depth " + std::to_string(DEPTH));
        const Search search = read_search(engine);
        const auto groups = depth_groups(search);
        ASSERT_EQ(groups.size(), DEPTH);
        for (std::size_t d = 0; d < DEPTH; ++d) {
            EXPECT_EQ(groups[d].front().depth, d + 1);
            expect_ordered_lines(groups[d], 3, set_of(legal_move_texts(board)), board);
        }
        // The final line is line 1 of the last depth, and its move is played.
        const Info& final_line = search.last();
        EXPECT_EQ(final_line.multipv, 1u);
        EXPECT_EQ(final_line.depth, DEPTH);
        EXPECT_EQ(final_line.pv, groups.back().front().pv);
        EXPECT_EQ(final_line.score.text(), groups.back().front().score.text());
        ASSERT_FALSE(final_line.pv.empty());
        EXPECT_EQ(search.bestmove, final_line.pv.front());
    }
    // One line again: no multipv field.
    engine.send("setoption name MultiPV value 1");
    engine.send("go depth 3");
    for (const Info& info : read_search(engine).infos) EXPECT_EQ(info.multipv, 0u);
    expect_clean_quit(engine);
}

TEST(ThreadedAnalysis, MultiPVBeyondTheMovesAvailableGivesALinePerMove) {
    struct Case {
        std::string_view fen;
        unsigned multipv;
        const char* searchmoves;  // empty: all legal moves
        const char* name = "MultiPV";  // as the GUI writes it: the protocol reads names in any case
    };
    const Case cases[] = {
        {"7k/8/8/8/8/8/8/R6K w - - 0 1", 30, ""},   // 16 moves
        {"7k/8/8/8/8/8/8/R6K w - - 0 1", 20, "", "MultiPv"},  // as Scid spells it
        {"k7/8/1K6/8/8/8/8/7R b - - 0 1", 4, ""},   // one move
        {START_FEN, 256, ""},                        // the largest value
        {START_FEN, 5, "e2e4 d2d4 e2e5"},            // two of the moves, one not legal
    };
    EngineProcess engine(QUILLMERE_BINARY);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " / MultiPV " + std::to_string(c.multipv) + " / " + c.searchmoves);
        const Board board = parse_fen_or_die(c.fen);
        std::set<std::string> moves = set_of(legal_move_texts(board));
        if (*c.searchmoves) {
            std::set<std::string> kept;
            for (const auto& m : words(c.searchmoves)) {
                if (moves.contains(m)) kept.insert(m);
            }
            moves = kept;
        }
        engine.send(std::string("setoption name ") + c.name + " value " + std::to_string(c.multipv));
        engine.send(position_command(c.fen));
        engine.send(std::string("go depth 3") + (*c.searchmoves ? " searchmoves " : "") + c.searchmoves);
        const Search search = read_search(engine);
        const auto groups = depth_groups(search);
        ASSERT_EQ(groups.size(), 3u);
        for (const auto& group : groups) {
            // Every allowed move heads one line.
            expect_ordered_lines(group, moves.size(), moves, board);
        }
        EXPECT_EQ(search.bestmove, groups.back().front().pv.front());
    }
    expect_clean_quit(engine);
}

// The new options refuse values as Hash does, and a refused value keeps
// the option as it was.
TEST(ThreadedAnalysis, OptionsRefuseBadValuesAndKeepTheirOldOnes) {
    struct Case {
        const char* line;
        const char* error;
    };
    const Case cases[] = {
        {"setoption name MultiPV value 0", "Invalid value for MultiPV: 0 (min=1, max=256)"},
        {"setoption name MultiPV value 257", "Invalid value for MultiPV: 257 (min=1, max=256)"},
        {"setoption name MultiPV value x", R"(Could not parse Some("x") as usize)"},
        {"setoption name MultiPV value -1", R"(Could not parse Some("-1") as usize)"},
        {"setoption name MultiPV", "Could not parse None as usize"},
        {"setoption name Threads value 0", "Invalid value for Threads: 0 (min=1, max=1024)"},
        {"setoption name Threads value 1025", "Invalid value for Threads: 1025 (min=1, max=1024)"},
        {"setoption name Threads value two", R"(Could not parse Some("two") as usize)"},
        {"setoption name Move Overhead value 5001", "Invalid value for Move Overhead: 5001 (min=0, max=5000)"},
        {"setoption name Move Overhead value 1.5", R"(Could not parse Some("1.5") as usize)"},
        {"setoption name Move Overhead", "Could not parse None as usize"},
        {"setoption name Ponder value yes", R"(Could not parse Some("yes") as bool)"},
        {"setoption name Ponder", "Could not parse None as bool"},
    };
    EngineProcess engine(QUILLMERE_BINARY);
    engine.send("setoption name MultiPV value 2");
    engine.send("setoption name Ponder value true");
    for (const auto& c : cases) {
        engine.send(c.line);
        EXPECT_EQ(engine.read_error_line(), c.error) << c.line;
    }
    engine.send("go depth 3");
    const Search search = read_search(engine);
    for (const auto& group : depth_groups(search)) {
        const Board start = Board::starting_position();
        expect_ordered_lines(group, 2, set_of(legal_move_texts(start)), start);
    }
    EXPECT_FALSE(search.ponder.empty());
    expect_clean_quit(engine);
}

TEST(ThreadedAnalysis, SearchMovesRestrictTheRoot) {
    struct Case {
        std::string_view fen;
        const char* searchmoves;
        std::vector<std::string> allowed;  // empty: no restriction, as if none were given
    };
    const Case cases[] = {
        {START_FEN, "a2a3 h2h4", {"a2a3", "h2h4"}},
        {START_FEN, "e2e5 a2a3 e7e5 g1f3", {"a2a3", "g1f3"}},  // the illegal ones are left out
        {START_FEN, "e2e5 e7e5", {}},                          // none is legal: all are searched
        {MATE_IN_ONE, "g1f1 g1h1", {"g1f1", "g1h1"}},           // the mate is not among them
        {KIWIPETE, "e1h1 e1c1", {"e1g1", "e1c1"}},              // castling written as king takes rook
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " / searchmoves " + c.searchmoves);
        const Board board = parse_fen_or_die(c.fen);
        EngineProcess engine(QUILLMERE_BINARY);
        engine.send(position_command(c.fen));
        engine.send(std::string("go depth 5 searchmoves ") + c.searchmoves);
        const Search search = read_search(engine);
        const std::set<std::string> allowed = c.allowed.empty() ? set_of(legal_move_texts(board)) : set_of(c.allowed);
        EXPECT_TRUE(allowed.contains(search.bestmove)) << search.bestmove;
        for (const Info& info : search.infos) {
            expect_sound_info(info, board);
            ASSERT_FALSE(info.pv.empty());
            EXPECT_TRUE(allowed.contains(info.pv.front())) << joined(info.pv);
        }
        if (c.allowed.empty()) {
            // The very search of a plain go.
            engine.send("ucinewgame");
            engine.send(position_command(c.fen));
            engine.send("go depth 5");
            const Search plain = read_search(engine);
            EXPECT_EQ(plain.bestmove, search.bestmove);
            EXPECT_EQ(plain.last().nodes, search.last().nodes);
        }
        expect_clean_quit(engine);
    }
}

// xboard's "exclude move" analyses with every legal move but the excluded
// one as search moves.
TEST(ThreadedAnalysis, ExcludedMoveIsNeverPlayed) {
    EngineProcess engine(QUILLMERE_BINARY);
    for (const std::string_view fen : {START_FEN, MIDDLEGAME, MATE_IN_ONE}) {
        SCOPED_TRACE(fen);
        const Board board = parse_fen_or_die(fen);
        engine.send(position_command(fen));
        engine.send("go depth 6");
        const std::string excluded = read_search(engine).bestmove;
        std::vector<std::string> others;
        for (const auto& move : legal_move_texts(board)) {
            if (move != excluded) others.push_back(move);
        }
        engine.send("go infinite searchmoves" + joined(others));
        Search search;
        ASSERT_TRUE(
            read_until_info(engine, search, [](const Info& info) { return info.depth >= 6 || info.score.mate; }));
        engine.send("stop");
        ASSERT_TRUE(read_search_into(engine, search));
        EXPECT_NE(search.bestmove, excluded);
        EXPECT_TRUE(playable(board, {search.bestmove})) << search.bestmove;
        for (const Info& info : search.infos) {
            ASSERT_FALSE(info.pv.empty());
            EXPECT_NE(info.pv.front(), excluded) << joined(info.pv);
        }
    }
    expect_clean_quit(engine);
}

TEST(ThreadedAnalysis, GoMateEndsOnceTheMateIsProven) {
    struct Case {
        std::string_view fen;
        const char* go;
        const char* bestmove;  // empty: any legal move
        const char* score;     // of the final line; empty: anything but a mate
        unsigned depth;        // of the final line; 0: any
    };
    const Case cases[] = {
        {MATE_IN_TWO, "go mate 2", "d5f6", "mate 2", 0},
        {MATE_IN_TWO, "go mate 4", "d5f6", "mate 2", 0},  // a shorter mate than asked for
        {MATE_IN_ONE, "go mate 1", "a1a8", "mate 1", 0},
        // The limits given with it still hold.
        {MATE_IN_TWO, "go mate 2 depth 3", "", "", 3},
        {MATE_IN_TWO, "go mate 2 nodes 2000", "", "", 0},
    };
    EngineProcess engine(QUILLMERE_BINARY);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " / " + c.go);
        const Board board = parse_fen_or_die(c.fen);
        engine.send("ucinewgame");
        engine.send(position_command(c.fen));
        engine.send(c.go);
        const Search search = read_search(engine);  // ends by itself
        if (*c.bestmove) {
            EXPECT_EQ(search.bestmove, c.bestmove);
        }
        EXPECT_TRUE(playable(board, {search.bestmove})) << search.bestmove;
        if (*c.score) {
            EXPECT_EQ(search.last().score.text(), c.score);
        } else {
            EXPECT_FALSE(search.last().score.mate) << search.last().score.text();
        }
        if (c.depth) {
            EXPECT_EQ(search.last().depth, c.depth);
        }
        ASSERT_FALSE(search.last().pv.empty());
        EXPECT_EQ(search.last().pv.front(), search.bestmove);
    }
    expect_clean_quit(engine);
}

// Without a mate as short as asked for, go mate alone runs until stop.
TEST(ThreadedAnalysis, GoMateWithoutSuchAMateWaitsForStop) {
    struct Case {
        std::string_view fen;
        const char* go;
        unsigned wait_depth;  // the search has run that deep (or found a mate) before the wait
    };
    const Case cases[] = {
        {MATE_IN_TWO, "go mate 1", 99},  // a mate in two is proven, but it is not one in one
        {START_FEN, "go mate 3", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " / " + c.go);
        EngineProcess engine(QUILLMERE_BINARY);
        engine.send(position_command(c.fen));
        engine.send(c.go);
        Search search;
        ASSERT_TRUE(read_until_info(engine, search,
                                    [&](const Info& info) { return info.depth >= c.wait_depth || info.score.mate; }));
        expect_no_bestmove_for(engine, search, 200ms);
        engine.send("stop");
        ASSERT_TRUE(read_search_into(engine, search));
        EXPECT_TRUE(playable(parse_fen_or_die(c.fen), {search.bestmove})) << search.bestmove;
        expect_clean_quit(engine);
    }
}

// The printed line is the line the search proved, to its full length: at
// depth 12 most quiet middlegame positions get a line of at least twelve
// moves, and none a stub.
TEST(ThreadedAnalysis, DeepPrincipalVariationsAreWhole) {
    constexpr unsigned DEPTH = 12;
    const std::string_view fens[] = {
        "r3k2r/2pb1ppp/2pp1q2/p7/1nP1B3/1P2P3/P2N1PPP/R2QK2R w KQkq a6 0 14",
        "4rrk1/2p1b1p1/p1p3q1/4p3/2P2n1p/1P1NR2P/PB3PP1/3R1QK1 b - - 2 24",
        "7r/2p3k1/1p1p1qp1/1P1Bp3/p1P2r1P/P7/4R3/Q4RK1 w - - 0 36",
        "3r3k/2r4p/1p1b3q/p4P2/P2Pp3/1B2P3/3BQ1RP/6K1 w - - 3 87",
        "1r4k1/4ppb1/2n1b1qp/pB4p1/1n1BP1P1/7P/2PNQPK1/3RN3 w - - 8 29",
        "r4qk1/6r1/1p4p1/2ppBbN1/1p5Q/P7/2P3PP/5RK1 w - - 2 25",
        "5rk1/1pp1pn1p/p3Brp1/8/1n6/5N2/PP3PPP/2R2RK1 w - - 2 20",
        "r1b2rk1/p1q1ppbp/6p1/2Q5/8/4BP2/PPP3PP/2KR1B1R b - - 2 14",
    };
    EngineProcess engine(QUILLMERE_BINARY);
    std::size_t whole = 0;
    for (const std::string_view fen : fens) {
        SCOPED_TRACE(fen);
        engine.send("ucinewgame");
        engine.send(position_command(fen));
        engine.send("go depth " + std::to_string(DEPTH));
        const Search search = read_search(engine);
        const Info& line = search.last();
        EXPECT_EQ(line.depth, DEPTH);
        expect_sound_info(line, parse_fen_or_die(fen));
        EXPECT_GE(line.pv.size(), DEPTH / 2) << joined(line.pv);
        if (line.pv.size() >= DEPTH) ++whole;
    }
    EXPECT_GT(whole, std::size(fens) / 2);
    expect_clean_quit(engine);
}

// After about three seconds the root announces each move it starts, with
// the depth of the iteration under way.
TEST(ThreadedAnalysis, LongSearchesAnnounceEachRootMove) {
    struct Case {
        std::string_view fen;
        const char* searchmoves;  // empty: all moves
    };
    const Case cases[] = {{START_FEN, ""}, {KIWIPETE, "e2a6 d5e6 e1g1"}};
    // Both engines think at once, so the wait is paid once.
    std::vector<std::unique_ptr<EngineProcess>> engines;
    for (const auto& c : cases) {
        engines.push_back(std::make_unique<EngineProcess>(QUILLMERE_BINARY));
        engines.back()->send(position_command(c.fen));
        engines.back()->send(std::string("go infinite") + (*c.searchmoves ? " searchmoves " : "") + c.searchmoves);
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::string(c.fen) + " / " + c.searchmoves);
        EngineProcess& engine = *engines[i];
        const Board board = parse_fen_or_die(c.fen);
        const std::vector<std::string> moves = *c.searchmoves ? words(c.searchmoves) : legal_move_texts(board);
        Search search;
        ASSERT_TRUE(read_until(engine, search, [](const Search& s) { return s.currmoves.size() >= 2; }));
        engine.send("stop");
        ASSERT_TRUE(read_search_into(engine, search));
        EXPECT_TRUE(set_of(moves).contains(search.bestmove)) << search.bestmove;
        ASSERT_FALSE(search.currmoves.empty());
        // Each announcement is of a move searched, within the count, at the
        // depth after the last one reported before it.
        for (const CurrMove& m : search.currmoves) {
            EXPECT_TRUE(set_of(moves).contains(m.move)) << m.move;
            EXPECT_GE(m.number, 1u);
            EXPECT_LE(m.number, moves.size());
            ASSERT_GT(m.infos_before, 0u);
            EXPECT_EQ(m.depth, search.infos[m.infos_before - 1].depth + 1);
        }
        for (const Info& info : search.infos) expect_sound_info(info, board);
        expect_clean_quit(engine);
    }
}
