#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "board/board.hpp"
#include "perft.hpp"
#include "test_support.hpp"

using quillmere_core::board::Board;
using quillmere_core::perft::perft;
using quillmere_test::parse_fen_or_die;
using quillmere_test::SLOW_BUILD;

namespace {

struct PerftCase {
    const char* name;
    const char* fen;
    // Leaf counts for depth 1, 2, ...
    std::vector<std::uint64_t> counts;
    std::size_t max_depth;       // deepest count checked in optimised builds
    std::size_t max_depth_slow;  // and in sanitizer/debug builds
    bool chess960 = false;       // the FEN read as a Chess960 position
};

void PrintTo(const PerftCase& c, std::ostream* out) { *out << c.name << " \"" << c.fen << '"'; }

// The same count walked on the board itself: each move made with
// push_move_unchecked and taken back with pop_move, the last ply the
// length of the full list. perft walks apart from the board, so this keeps
// the board's own make and take-back under the known counts.
std::uint64_t board_walk(Board& board, std::size_t depth) {
    const auto moves = board.legal_moves();
    if (depth == 1) {
        return moves.size();
    }
    std::uint64_t leaves = 0;
    for (const auto move : moves) {
        board.push_move_unchecked(move);
        leaves += board_walk(board, depth - 1);
        EXPECT_TRUE(board.pop_move());
    }
    return leaves;
}

}  // namespace

class PerftCounts : public testing::TestWithParam<PerftCase> {};

TEST_P(PerftCounts, MatchKnownCountsAndRestoreTheBoard) {
    const PerftCase& c = GetParam();
    Board board = parse_fen_or_die(c.fen, c.chess960);
    const Board before = board;
    EXPECT_EQ(perft(board, 0), 1u);
    const std::size_t max_depth = SLOW_BUILD ? c.max_depth_slow : c.max_depth;
    for (std::size_t depth = 1; depth <= max_depth; ++depth) {
        EXPECT_EQ(perft(board, depth), c.counts[depth - 1]) << "depth " << depth;
        ASSERT_EQ(board, before) << "depth " << depth;
    }
    for (std::size_t depth = 1; depth <= std::min<std::size_t>(max_depth, SLOW_BUILD ? 3 : 4); ++depth) {
        EXPECT_EQ(board_walk(board, depth), c.counts[depth - 1]) << "board walk, depth " << depth;
        ASSERT_EQ(board, before) << "board walk, depth " << depth;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Positions, PerftCounts,
    testing::Values(
        PerftCase{"Start",
                  "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                  {20, 400, 8902, 197281, 4865609, 119060324},
                  6,
                  5},
        PerftCase{"Kiwipete",
                  "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                  {48, 2039, 97862, 4085603, 193690690},
                  5,
                  4},
        PerftCase{"Position3",
                  "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
                  {14, 191, 2812, 43238, 674624, 11030083},
                  6,
                  5},
        // Set-up positions with en passant squares: a capture that blocks a
        // check along the king's rank, and squares no double step can
        // have made (counts from Debian's stockfish).
        PerftCase{"EnPassantBlocksRankCheck", "8/8/8/8/4Pp2/R4k2/8/4K3 b - e3 0 1", {4, 70, 373, 6284}, 4, 4},
        PerftCase{"EnPassantSquareOnLastRank", "k7/1pP5/8/8/8/8/8/K7 w - b8 0 1", {7, 18, 189, 723}, 4, 4},
        PerftCase{"EnPassantSquareOnOwnSide", "4k3/8/8/8/8/8/3Pp3/4K3 w - e3 0 1", {4, 24, 154, 1371}, 4, 4},
        PerftCase{"Position4",
                  "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
                  {6, 264, 9467, 422333, 15833292},
                  5,
                  4},
        // The same position with colours reversed.
        PerftCase{"Position4Mirrored",
                  "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1",
                  {6, 264, 9467, 422333, 15833292},
                  5,
                  4},
        PerftCase{"Position5",
                  "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
                  {44, 1486, 62379, 2103487, 89941194},
                  5,
                  4},
        PerftCase{"Position6",
                  "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
                  {46, 2079, 89890, 3894594, 164075551},
                  5,
                  4}),
    [](const testing::TestParamInfo<PerftCase>& test) { return std::string(test.param.name); });

// Chess960 positions chosen to break castling (counts from Debian's
// stockfish with UCI_Chess960 on).
INSTANTIATE_TEST_SUITE_P(
    Chess960, PerftCounts,
    testing::Values(
        // The king beside its kingside rook: they trade squares.
        PerftCase{"KingAndRookAdjacent",
                  "1r3kr1/1pp2pp1/8/8/8/8/1PP2PP1/1R3KR1 w GBgb - 0 1",
                  {17, 284, 5349, 98804, 2002726},
                  5,
                  4,
                  true},
        // The king on b1: queenside it moves one square, kingside five.
        PerftCase{"KingOnB1",
                  "rk5r/pppp1ppp/8/8/8/8/PPPP1PPP/RK5R w AHah - 0 1",
                  {22, 483, 10521, 228418, 4974467},
                  5,
                  4,
                  true},
        // The king on g1: kingside castling moves only the rook.
        PerftCase{"KingOnG1",
                  "r5kr/pppppp1p/8/8/8/8/PPPPPP1P/R5KR w AHah - 0 1",
                  {23, 529, 12055, 273238, 6191846},
                  5,
                  4,
                  true},
        // Both rooks already on their destination squares: only the king moves.
        PerftCase{"RooksOnTheirDestinations",
                  "3rkr2/pppppppp/8/8/8/8/PPPPPPPP/3RKR2 w DFdf - 0 1",
                  {23, 529, 12012, 272716, 6150251},
                  5,
                  4,
                  true},
        // The king's queenside destination c1 is its own rook's square.
        PerftCase{"DestinationHeldByTheCastlingRook",
                  "2rk3r/ppp3pp/8/8/8/8/PPP3PP/2RK3R w CHch - 0 1",
                  {20, 377, 7646, 153185, 3276853},
                  5,
                  4,
                  true},
        // The b1 rook shields c1 from the rook on a1: castling queenside would
        // leave the king (staying on c1) in check.
        PerftCase{"RookShieldsFromARook",
                  "4k3/8/8/8/8/8/8/rRK4R w BH - 0 1",
                  {17, 185, 4077, 57884, 1412716},
                  5,
                  4,
                  true},
        // The same with a queen, and the king moving from d1 to c1.
        PerftCase{"RookShieldsFromAQueen",
                  "4k3/8/8/8/8/8/8/qR1K3R w BH - 0 1",
                  {18, 308, 6403, 137070, 2916113},
                  5,
                  4,
                  true},
        // The same for Black.
        PerftCase{"BlackRookShieldsFromAQueen",
                  "Qrk4r/8/8/8/8/8/8/4K3 b bh - 0 1",
                  {16, 265, 5087, 106265, 2181698},
                  5,
                  4,
                  true},
        // The bishop on b4 attacks e1, a square the king crosses kingside.
        PerftCase{"ThroughCheck",
                  "rk5r/8/8/8/1b6/8/8/RK5R w AHah - 0 1",
                  {23, 646, 14909, 425183, 9992815},
                  5,
                  4,
                  true},
        // No castling while in check.
        PerftCase{"OutOfCheck",
                  "1r2k3/8/8/8/8/8/8/RK5R w AH - 0 1",
                  {3, 45, 972, 15298, 360296},
                  5,
                  4,
                  true},
        // A right for one rook only.
        PerftCase{"OneRookRight",
                  "rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w H - 0 1",
                  {23, 506, 11468, 250302, 5633228},
                  5,
                  4,
                  true},
        // Two rooks on the kingside, the right with the inner one: the king
        // crosses its rook's square and lands beside the other rook.
        PerftCase{"BothRooksOnOneSideInner",
                  "rk5r/8/8/8/8/8/8/1K2R2R w Eah - 0 1",
                  {24, 505, 12124, 279694, 6960326},
                  5,
                  4,
                  true},
        // The right with the outer one: the inner rook blocks it.
        PerftCase{"BothRooksOnOneSideOuter",
                  "rk5r/8/8/8/8/8/8/1K2R2R w Hah - 0 1",
                  {23, 481, 11706, 270415, 6775149},
                  5,
                  4,
                  true},
        // A bishop beyond the rook does not attack along the rank.
        PerftCase{"RookBesideABishopOnTheRank",
                  "4k3/8/8/8/8/8/8/bRK4R w BH - 0 1",
                  {24, 237, 5838, 69738, 1802591},
                  5,
                  4,
                  true}),
    [](const testing::TestParamInfo<PerftCase>& test) { return std::string(test.param.name); });

TEST(Perft, NoMovesCountsNothingBelowTheRoot) {
    for (const char* fen : {
             "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",  // White is mated
             "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",                                 // Black is stalemated
         }) {
        SCOPED_TRACE(fen);
        Board board = parse_fen_or_die(fen);
        const Board before = board;
        EXPECT_EQ(perft(board, 0), 1u);
        EXPECT_EQ(perft(board, 1), 0u);
        EXPECT_EQ(perft(board, 3), 0u);
        EXPECT_EQ(board, before);
    }
}

// A board with moves already made (a null move among them) keeps its whole
// history, clocks and hash through a count.
TEST(Perft, LeavesABoardWithHistoryAsItWas) {
    Board board;
    for (const char* move : {"e2e4", "c7c5", "g1f3"}) {
        ASSERT_TRUE(board.push_uci(move));
    }
    board.push_null_move();
    ASSERT_TRUE(board.push_uci("d2d4"));
    const Board before = board;
    Board fresh = parse_fen_or_die(board.fen());
    EXPECT_EQ(perft(board, 4), perft(fresh, 4));
    EXPECT_EQ(board, before);
}
