/*
 * Pins down the arithmetic and indexing of the quiet-move history by feeding updates to a table
 * and reading single entries back. An update takes a depth, turns it into a bonus, raises the
 * entry of the best move and lowers those of the tried moves; the read-back then shows the damped
 * sum. Expected values are exact integers, so a change in rounding or in the cap shows up here.
 * Tables are local to their test, but within a test the order of updates matters, because a new
 * value depends on the one already stored.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "board/move_repr.hpp"
#include "history_table.hpp"

namespace {

using quillmere_core::board::Color;
using quillmere_core::board::Move;
using quillmere_core::board::Piece;
using quillmere_engine::HistoryTable;

// A white knight move between two square indices.
Move knight(unsigned from, unsigned to) {
    return Move(Move::pack(from, to, quillmere_core::board::code_of(Piece::WhiteKnight)));
}

// Squares count from a1 = 0 along the ranks, so 21 = 2 * 8 + 5 is file f on the third rank.
const Move BEST = knight(6, 21);   // g1f3
const Move OTHER = knight(1, 18);  // b1c3

TEST(HistoryTable, Bonus) {
    // These pairs fit 300 * (depth - 1) held between 0 and 2047: depth 7 gives 1800, while depth 8
    // would give 2100 and is cut to 2047. Depths of zero and below must not yield a negative
    // bonus, which would turn rewards into penalties.
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {-3, 0}, {0, 0}, {1, 0}, {2, 300}, {7, 1800}, {8, 2047}, {9, 2047}, {100, 2047},
    };
    for (const auto& [depth, bonus] : cases) {
        EXPECT_EQ(HistoryTable::bonus(depth), bonus) << depth;
    }
}

TEST(HistoryTable, DepthOneChangesNothing) {
    HistoryTable history;
    // Both entries start away from zero, so that damping by a later update would be visible as
    // well as the bonus itself.
    history.update_quiets(Color::White, 3, BEST, std::vector{OTHER});
    const std::int32_t best = history.get_quiet_history(Color::White, BEST);
    const std::int32_t other = history.get_quiet_history(Color::White, OTHER);
    ASSERT_EQ(best, 600);
    ASSERT_EQ(other, -600);
    for (const std::int32_t depth : {1, 0, -2}) {
        // The roles are swapped here: a nonzero bonus would pull both entries back toward zero.
        history.update_quiets(Color::White, depth, OTHER, std::vector{BEST});
        EXPECT_EQ(history.get_quiet_history(Color::White, BEST), best) << depth;
        EXPECT_EQ(history.get_quiet_history(Color::White, OTHER), other) << depth;
    }
}

// h + bonus - h * bonus / 16383 for the best move, h - bonus - h * bonus /
// 16383 for the others, the division truncating toward zero.
TEST(HistoryTable, UpdatesAreDampedExactly) {
    HistoryTable history;
    const Move tried = knight(1, 16);  // b1a3
    const std::vector tried_list{tried, OTHER};
    history.update_quiets(Color::White, 3, BEST, tried_list);  // bonus 600
    EXPECT_EQ(history.get_quiet_history(Color::White, BEST), 600);
    EXPECT_EQ(history.get_quiet_history(Color::White, tried), -600);
    history.update_quiets(Color::White, 3, BEST, tried_list);
    // 600 * 600 / 16383 = 21.97: 600 + 600 - 21 and -600 - 600 + 21.
    EXPECT_EQ(history.get_quiet_history(Color::White, BEST), 1179);
    EXPECT_EQ(history.get_quiet_history(Color::White, tried), -1179);
    // Rewarding a negative entry: -1179 * 2047 / 16383 = -147.3, so
    // -1179 + 2047 + 147 (a floor division would give 1016).
    history.update_quiets(Color::White, 8, tried, std::vector{BEST});
    EXPECT_EQ(history.get_quiet_history(Color::White, tried), 1015);
    // 1179 - 2047 - (1179 * 2047 / 16383 = 147.3): -1015.
    EXPECT_EQ(history.get_quiet_history(Color::White, BEST), -1015);
    EXPECT_EQ(history.get_quiet_history(Color::White, OTHER), -1179);  // not tried this time
}

TEST(HistoryTable, RewardsSettleAtTheDampingLimit) {
    HistoryTable history;
    // 0, then 2047, then 2047 + 2047 - 2047 * 2047 / 16383 (= 255) = 3839.
    history.update_quiets(Color::Black, 8, BEST, {});
    EXPECT_EQ(history.get_quiet_history(Color::Black, BEST), 2047);
    history.update_quiets(Color::Black, 8, BEST, {});
    EXPECT_EQ(history.get_quiet_history(Color::Black, BEST), 3839);
    // Truncation lets the climb reach the limit exactly: at 16382 the damping is 2046.9, cut to
    // 2046, so the entry still gains 1.
    for (int i = 0; i < 100; ++i) {
        history.update_quiets(Color::Black, 8, BEST, {});
    }
    // 16383 + 2047 - 16383 * 2047 / 16383: the fixed point.
    EXPECT_EQ(history.get_quiet_history(Color::Black, BEST), 16383);
    history.update_quiets(Color::Black, 8, BEST, {});
    EXPECT_EQ(history.get_quiet_history(Color::Black, BEST), 16383);
    // And the mirror for a move that keeps failing.
    for (int i = 0; i < 102; ++i) {
        // BEST is now the tried move and starts from +16383, where damping adds to the penalty:
        // the first step gives 16383 - 2047 - 2047 = 12289.
        history.update_quiets(Color::Black, 8, OTHER, std::vector{BEST});
    }
    EXPECT_EQ(history.get_quiet_history(Color::Black, BEST), -16383);
}

TEST(HistoryTable, ColoursAreKeptApartAndClearZeroesBoth) {
    HistoryTable history;
    history.update_quiets(Color::White, 4, BEST, std::vector{OTHER});
    EXPECT_EQ(history.get_quiet_history(Color::White, BEST), 900);
    EXPECT_EQ(history.get_quiet_history(Color::Black, BEST), 0);
    EXPECT_EQ(history.get_quiet_history(Color::Black, OTHER), 0);
    // The colour argument selects the entry, not the piece in the move: this white knight move is
    // credited to Black, and White's -900 for it must survive.
    history.update_quiets(Color::Black, 2, OTHER, {});
    EXPECT_EQ(history.get_quiet_history(Color::Black, OTHER), 300);
    EXPECT_EQ(history.get_quiet_history(Color::White, OTHER), -900);
    history.clear();
    for (const Color c : {Color::White, Color::Black}) {
        EXPECT_EQ(history.get_quiet_history(c, BEST), 0);
        EXPECT_EQ(history.get_quiet_history(c, OTHER), 0);
    }
}

// Only the squares count: every move between the same two squares shares
// one entry, whatever the piece, capture or promotion.
TEST(HistoryTable, EntryIsTheFromAndToSquares) {
    HistoryTable history;
    const auto code = [](Piece p) { return quillmere_core::board::code_of(p); };
    const Move queen = Move(Move::pack(52, 60, code(Piece::WhitePawn), 0, code(Piece::WhiteQueen)));
    const Move knight_promotion = Move(Move::pack(52, 60, code(Piece::WhitePawn), code(Piece::BlackRook),
                                                  code(Piece::WhiteKnight)));
    // Depth 5 gives 300 * 4 = 1200, written through the queen promotion and read back through a
    // capturing knight promotion. The reverse direction, 60 to 52, has its own entry and stays 0.
    history.update_quiets(Color::White, 5, queen, {});
    EXPECT_EQ(history.get_quiet_history(Color::White, knight_promotion), 1200);
    EXPECT_EQ(history.get_quiet_history(Color::White, Move(Move::pack(60, 52, code(Piece::WhitePawn)))), 0);
}

}  // namespace
