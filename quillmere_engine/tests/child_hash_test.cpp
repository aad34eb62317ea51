#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board.hpp"
#include "search/child_hash.hpp"
#include "test_positions.hpp"

namespace {

using quillmere_core::board::Board;
using quillmere_core::board::Move;
using quillmere_core::board::PieceType;
using quillmere_core::board::type_of;
using quillmere_engine::search::child_hash;

// The hash after each legal move, computed without making it, is the one the
// board has once the move is made, for every move but a rook's move or
// capture that takes a castling right away. On random playouts of the
// benchmark positions, Chess960 starts and positions made for the rarer
// moves; each kind of move is asserted to occur.
TEST(ChildHash, IsTheHashAfterTheMove) {
    std::vector<Board> boards = quillmere_test::random_playout_boards(11, 4, 40);
    for (const auto fen : quillmere_test::BENCH_FENS) {
        boards.push_back(quillmere_test::parse_fen_or_die(fen));
    }
    for (const char* fen : {
             "r3k2r/1P4P1/8/3pP3/8/8/1p4p1/R3K2R w KQkq d6 0 1",  // castling both ways, en passant, promotions
             "r3k2r/1P4P1/8/8/3Pp3/8/1p4p1/R3K2R b KQkq d3 0 1",
             "4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1",
         }) {
        boards.push_back(quillmere_test::parse_fen_or_die(fen));
    }
    for (const unsigned number : {0u, 191u, 518u, 959u}) {
        Board board = quillmere_test::parse_fen_or_die(quillmere_test::chess960_start_fen(number), true);
        // Open the back rank a little, so that castling can occur.
        quillmere_test::TestRng rng(number);
        for (int ply = 0; ply < 12; ++ply) {
            const auto moves = board.legal_moves();
            if (moves.empty()) break;
            board.push_move_unchecked(moves[rng.below(moves.size())]);
            boards.push_back(board);
        }
    }
    unsigned checked = 0, castles = 0, en_passants = 0, promotions = 0, double_pushes = 0, king_moves = 0;
    for (const Board& board : boards) {
        for (const Move move : board.legal_moves()) {
            Board after = board;
            after.push_move_unchecked(move);
            const bool rook_took_a_right =
                after.castling != board.castling && type_of(move.piece()) != PieceType::King;
            if (rook_took_a_right) continue;
            SCOPED_TRACE(board.fen() + " " + quillmere_core::board::to_string(move.to_uci(true)));
            EXPECT_EQ(child_hash(board, move), after.zobrist_hash);
            ++checked;
            castles += move.is_castle();
            en_passants += move.is_en_passant();
            promotions += move.is_promotion();
            double_pushes += move.is_double_pawn_push();
            king_moves += type_of(move.piece()) == PieceType::King && after.castling != board.castling;
        }
    }
    EXPECT_GT(checked, 5'000u);
    EXPECT_GT(castles, 0u);
    EXPECT_GT(en_passants, 0u);
    EXPECT_GT(promotions, 0u);
    EXPECT_GT(double_pushes, 0u);
    EXPECT_GT(king_moves, 0u);
}

}  // namespace
