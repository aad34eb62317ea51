#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "board/board.hpp"
#include "move_gen/legal_move_probe.hpp"
#include "test_support.hpp"

using quillmere_core::board::Board;
using quillmere_core::move_gen::LegalMoveProbe;
using quillmere_core::move_gen::MoveGenFlags;
using quillmere_core::move_gen::MoveList;
using quillmere_test::parse_fen_or_die;
using quillmere_test::SLOW_BUILD;

namespace {

// What the full generator says: the check count, and whether it lists a move.
LegalMoveProbe generated(const Board& board) {
    MoveList moves;
    const auto result = board.legal_moves_ex(MoveGenFlags::ALL, moves);
    return {result.checkers, !moves.empty()};
}

// Compares the probe with the generator at every node of the move tree to
// `depth`; returns the nodes compared.
std::uint64_t compare_tree(Board& board, unsigned depth, const std::string& fen) {
    const LegalMoveProbe expected = generated(board);
    EXPECT_EQ(board.probe_legal_moves(), expected) << fen << " after " << board.history.size() << " plies";
    if (depth == 0) {
        return 1;
    }
    std::uint64_t nodes = 1;
    for (const auto move : board.legal_moves()) {
        board.push_move_unchecked(move);
        nodes += compare_tree(board, depth - 1, fen);
        board.pop_move();
    }
    return nodes;
}

struct ProbeCase {
    const char* fen;
    bool chess960;
};

}  // namespace

// The perft positions (pins, checks, en passant that exposes the king,
// promotions, castling of both kinds) searched three plies deep: at every
// node the probe must say what the generator says.
TEST(LegalMoveProbe, AgreesWithTheGeneratorOnThePerftTrees) {
    const ProbeCase cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", false},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", false},
        {"8/8/8/8/4Pp2/R4k2/8/4K3 b - e3 0 1", false},
        {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", false},
        {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", false},
        {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", false},
        {"2rk3r/ppp3pp/8/8/8/8/PPP3PP/2RK3R w CHch - 0 1", true},
        {"4k3/8/8/8/8/8/8/qR1K3R w BH - 0 1", true},
    };
    const unsigned depth = SLOW_BUILD ? 2 : 3;
    for (const ProbeCase& c : cases) {
        Board board = parse_fen_or_die(c.fen, c.chess960);
        EXPECT_GT(compare_tree(board, depth, c.fen), 1u) << c.fen;
    }
}

// Positions where the answer is not one of the easy ones: no move at all,
// moves out of check only, and a castling move that is the only legal move
// (the king already on its castled square, the rook moving beside it).
TEST(LegalMoveProbe, MateStalemateCheckAndCastlingAlone) {
    struct Case {
        const char* fen;
        bool chess960;
        LegalMoveProbe expected;
    };
    const Case cases[] = {
        {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 1 1", false, {1, false}},           // mated
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", false, {0, false}},              // stalemated
        {"4k3/8/8/8/1b6/8/3P4/4K2r w - - 0 1", false, {1, true}},           // in check, two replies
        {"4k3/8/8/8/1b6/8/8/4K2r w - - 0 1", false, {2, true}},             // double check
        {"k4r2/8/8/8/8/7p/7P/6KR w H - 0 1", true, {0, true}},              // castling alone
        {"k4r2/8/8/8/8/7p/7P/6KR w - - 0 1", false, {0, false}},            // the same without the right
    };
    for (const Case& c : cases) {
        const Board board = parse_fen_or_die(c.fen, c.chess960);
        EXPECT_EQ(board.probe_legal_moves(), c.expected) << c.fen;
        EXPECT_EQ(generated(board), c.expected) << c.fen;
    }
}

// Random games from the benchmark positions reach positions the perft
// trees do not (few pieces, far advanced pawns).
TEST(LegalMoveProbe, AgreesWithTheGeneratorAlongRandomGames) {
    for (const Board& board : quillmere_test::random_playout_boards(26, SLOW_BUILD ? 4 : 20, 120)) {
        ASSERT_EQ(board.probe_legal_moves(), generated(board));
    }
}
