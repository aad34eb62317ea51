#include <gtest/gtest.h>

#include <string>

#include "eval_test_helpers.hpp"
#include "evaluation/evaluation.hpp"
#include "evaluation/tables.hpp"
#include "evaluation/term_table.hpp"
#include "test_positions.hpp"

namespace {

using namespace quillmere_engine::evaluation;
using quillmere_core::board::Board;
using quillmere_engine_test::board_of;
using quillmere_engine_test::mirror_fen;

// The rows add up to the sum the evaluation tapers, with its phase, so the
// tapered total is the evaluation; and each side's row is the other side's
// row of the colour mirror, so no term is booked to the wrong side.
void expect_table_matches_evaluation(const Board& board, const std::string& fen) {
    const TermTable table = term_table(board);
    const PackedEval packed = evaluate_packed_for_white(board);
    EXPECT_EQ(table.total(), packed.total) << fen;
    EXPECT_EQ(table.phase, packed.phase) << fen;
    EXPECT_EQ(table.tapered(), evaluate_for_white(board)) << fen;

    const TermTable mirrored = term_table(board_of(mirror_fen(fen)));
    for (std::size_t i = 0; i < TermTable::TERMS; ++i) {
        EXPECT_EQ(mirrored.rows[i].white, table.rows[i].black) << table.rows[i].name << " in " << fen;
        EXPECT_EQ(mirrored.rows[i].black, table.rows[i].white) << table.rows[i].name << " in " << fen;
    }
}

TEST(TermTable, MatchesTheEvaluationOnBenchmarkPositionsAndPlayouts) {
    for (const std::string_view fen : quillmere_test::BENCH_FENS) {
        expect_table_matches_evaluation(board_of(fen), std::string(fen));
    }
    for (const Board& board : quillmere_test::random_playout_boards(0x7e12'7ab1, 4, 80)) {
        expect_table_matches_evaluation(board, board.fen());
    }
    // Promoted pieces take the phase beyond 24.
    const std::string promoted = "QQQQ4/1Q6/8/7k/8/8/8/RN2KBQ1 w - - 0 1";
    expect_table_matches_evaluation(board_of(promoted), promoted);
}

TEST(TermTable, BooksEachTermToItsSide) {
    // A lone White pawn on e2 against a bare king: White's material is the
    // pawn's, Black's is nothing.
    const TermTable table = term_table(board_of("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"));
    EXPECT_EQ(table.rows[0].name, "Material");
    EXPECT_EQ(table.rows[0].white, tables::MATERIAL[0]);
    EXPECT_EQ(table.rows[0].black, PackedScore());
    EXPECT_EQ(table.phase, 0u);

    // The text ends with the tapered total in the text of `eval`.
    const std::string text = to_string(table);
    const std::string tail = quillmere_engine::score::to_string(evaluate_for_white(board_of(
                                 "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"))) +
                             " (White's point of view)\n";
    EXPECT_TRUE(text.ends_with(tail)) << text;
}

}  // namespace
