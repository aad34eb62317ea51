#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "board/board.hpp"
#include "test_support.hpp"

using quillmere_core::board::Board;
using quillmere_core::board::Move;
using quillmere_core::move_gen::MoveList;
using quillmere_test::parse_fen_or_die;
using quillmere_test::SLOW_BUILD;

namespace {

// Moves from elsewhere: every move of the other positions given, the same
// moves with one field changed, and the position's own moves.
std::vector<Move> candidates(const Board& board, const std::vector<Board>& others) {
    std::vector<Move> moves;
    for (const Move move : board.legal_moves()) {
        moves.push_back(move);
    }
    for (const Board& other : others) {
        for (const Move move : other.legal_moves()) {
            moves.push_back(move);
            moves.push_back(Move(move.value ^ (1u << Move::CAPTURED_SHIFT)));     // another captured piece
            moves.push_back(Move(move.value ^ (8u << Move::PIECE_SHIFT)));        // the other colour's piece
            moves.push_back(Move(move.value ^ (1u << Move::TO_SHIFT)));           // another target
            moves.push_back(Move(move.value ^ 0x1000000u));                        // the double-push flag
        }
    }
    return moves;
}

// For every move of the sample, the answer is the generator's.
void expect_listed_exactly(const Board& board, const std::vector<Board>& others, const std::string& where) {
    const MoveList legal = board.legal_moves();
    for (const Move move : candidates(board, others)) {
        ASSERT_EQ(board.is_legal(move), legal.contains(move))
            << where << ": " << std::hex << move.value << " in " << board.fen();
    }
}

}  // namespace

// Along random games from the benchmark positions, each position is asked
// about the moves of the positions just before it (the moves a table of a
// nearby position would hold) and of other games.
TEST(MoveLegality, IsExactlyWhatTheGeneratorLists) {
    const auto boards = quillmere_test::random_playout_boards(7, SLOW_BUILD ? 2 : 8, 100);
    for (std::size_t i = 0; i < boards.size(); ++i) {
        std::vector<Board> others;
        for (std::size_t back = 1; back <= 3 && back <= i; ++back) {
            others.push_back(boards[i - back]);
        }
        Board earlier = boards[i];
        for (int plies = 0; plies < 2 && !earlier.history.empty(); ++plies) {
            earlier.pop_move();
            others.push_back(earlier);
        }
        expect_listed_exactly(boards[i], others, "game " + std::to_string(i));
    }
}

// Positions rich in pins, checks, promotions, en passant and castling, each
// asked about the moves of all the others and of its own children.
TEST(MoveLegality, PerftPositionsAndTheirChildren) {
    const std::pair<const char*, bool> fens[] = {
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", false},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", false},
        {"8/8/8/8/4Pp2/R4k2/8/4K3 b - e3 0 1", false},
        {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", false},
        {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", false},
        {"4k3/8/8/8/1b6/8/3P4/4K2r w - - 0 1", false},
        {"2rk3r/ppp3pp/8/8/8/8/PPP3PP/2RK3R w CHch - 0 1", true},
        {"k4r2/8/8/8/8/7p/7P/6KR w H - 0 1", true},
    };
    std::vector<Board> all;
    for (const auto& [fen, chess960] : fens) {
        all.push_back(parse_fen_or_die(fen, chess960));
    }
    for (const Board& board : all) {
        std::vector<Board> others = all;
        for (const Move move : board.legal_moves()) {
            Board child = board;
            child.push_move_unchecked(move);
            others.push_back(child);
            expect_listed_exactly(child, {board}, "child");
        }
        expect_listed_exactly(board, others, "position");
    }
}
