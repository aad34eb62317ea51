#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "board/board.hpp"
#include "move_gen/legal_move_count.hpp"
#include "test_support.hpp"

using quillmere_core::board::Board;
using quillmere_core::board::PieceType;
using quillmere_test::parse_fen_or_die;
using quillmere_test::SLOW_BUILD;

namespace {

// What the walk met: positions compared, and how often each special case
// came up in the lists the counts were compared with.
struct Seen {
    std::uint64_t nodes = 0;
    std::uint64_t checks = 0;
    std::uint64_t double_checks = 0;
    std::uint64_t castles = 0;
    std::uint64_t en_passants = 0;
    std::uint64_t promotions = 0;
    std::uint64_t mates_or_stalemates = 0;
};

// Compares the count with the size of the generator's list at every node of
// the move tree to `depth`.
void compare_tree(Board& board, unsigned depth, const std::string& fen, Seen& seen) {
    const auto listed = board.legal_moves_and_meta();
    ASSERT_EQ(board.legal_move_count(), listed.moves.size()) << fen << " after " << board.history.size()
                                                             << " plies: " << board.fen();
    ++seen.nodes;
    seen.checks += listed.meta.checkers != 0;
    seen.double_checks += listed.meta.checkers >= 2;
    seen.mates_or_stalemates += listed.moves.empty();
    for (const auto move : listed.moves) {
        seen.castles += move.is_castle();
        seen.en_passants += move.is_en_passant();
        seen.promotions += move.promotion() != quillmere_core::board::Piece::None;
    }
    if (depth == 0) {
        return;
    }
    for (const auto move : listed.moves) {
        board.push_move_unchecked(move);
        compare_tree(board, depth - 1, fen, seen);
        board.pop_move();
    }
}

struct CountCase {
    const char* fen;
    bool chess960;
};

}  // namespace

// The perft positions and the set-up positions of the perft tests (pins,
// checks and double checks, en passant that exposes the king or blocks a
// check, en passant squares no double step made, promotions with and
// without capture, castling of both kinds, Chess960 castling that the rook
// shields or the king crosses), walked a few plies deep: at every node the
// count is the length of the generator's list.
TEST(LegalMoveCount, EqualsTheGeneratorsListOnThePerftTrees) {
    const CountCase cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", false},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", false},
        {"8/8/8/8/4Pp2/R4k2/8/4K3 b - e3 0 1", false},
        {"k7/1pP5/8/8/8/8/8/K7 w - b8 0 1", false},
        {"4k3/8/8/8/8/8/3Pp3/4K3 w - e3 0 1", false},
        {"4k3/8/8/2KPp2r/8/8/8/8 w - e6 0 1", false},
        {"8/8/3k4/8/2pP4/8/B7/4K3 b - d3 0 1", false},
        {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", false},
        {"r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1", false},
        {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", false},
        {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", false},
        {"3Q4/1Q4Q1/4Q3/2Q4R/Q4Q2/3Q4/1Q4Rp/1K1BBNNk w - - 0 1", false},
        {"1r3kr1/1pp2pp1/8/8/8/8/1PP2PP1/1R3KR1 w GBgb - 0 1", true},
        {"rk5r/pppp1ppp/8/8/8/8/PPPP1PPP/RK5R w AHah - 0 1", true},
        {"r5kr/pppppp1p/8/8/8/8/PPPPPP1P/R5KR w AHah - 0 1", true},
        {"3rkr2/pppppppp/8/8/8/8/PPPPPPPP/3RKR2 w DFdf - 0 1", true},
        {"2rk3r/ppp3pp/8/8/8/8/PPP3PP/2RK3R w CHch - 0 1", true},
        {"4k3/8/8/8/8/8/8/rRK4R w BH - 0 1", true},
        {"4k3/8/8/8/8/8/8/qR1K3R w BH - 0 1", true},
        {"Qrk4r/8/8/8/8/8/8/4K3 b bh - 0 1", true},
        {"rk5r/8/8/8/1b6/8/8/RK5R w AHah - 0 1", true},
        {"1r2k3/8/8/8/8/8/8/RK5R w AH - 0 1", true},
        {"rk5r/8/8/8/8/8/8/1K2R2R w Eah - 0 1", true},
        {"4k3/8/8/8/8/8/8/bRK4R w BH - 0 1", true},
    };
    // Three plies in every build: fewer would not meet the special cases
    // often enough, and the walk is short even under the sanitizers.
    const unsigned depth = 3;
    Seen seen;
    for (const CountCase& c : cases) {
        Board board = parse_fen_or_die(c.fen, c.chess960);
        compare_tree(board, depth, c.fen, seen);
        if (testing::Test::HasFatalFailure()) {
            return;
        }
    }
    // The walk must have met every special case, or it proves little.
    EXPECT_GT(seen.nodes, 100'000u);
    EXPECT_GT(seen.checks, 1'000u);
    EXPECT_GT(seen.double_checks, 10u);
    EXPECT_GT(seen.castles, 1'000u);
    EXPECT_GT(seen.en_passants, 100u);
    EXPECT_GT(seen.promotions, 1'000u);
    EXPECT_GT(seen.mates_or_stalemates, 10u);
}

// Random games, which reach the endings and odd placements the perft
// positions do not.
TEST(LegalMoveCount, EqualsTheGeneratorsListInRandomGames) {
    std::size_t compared = 0;
    for (const Board& board : quillmere_test::random_playout_boards(7, SLOW_BUILD ? 50 : 200, 200)) {
        ASSERT_EQ(board.legal_move_count(), board.legal_moves().size()) << board.fen();
        ++compared;
    }
    EXPECT_GT(compared, 1'000u);
}
