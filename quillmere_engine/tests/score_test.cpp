/*
 * Fixes the number line that scores live on: centipawns in the middle, mates beyond a threshold on
 * both sides, and infinite bounds outside them. One raw 32-bit value carries all of these, so the
 * tests check that the constants, the classifying queries and the text form agree on where one
 * range ends and the next begins. The rest covers arithmetic at the limits of the integer type,
 * where the saturating and plain operations differ.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "score.hpp"

namespace {

using quillmere_engine::Score;
using quillmere_engine::score::to_string;

constexpr std::int32_t I32_MAX = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t I32_MIN = std::numeric_limits<std::int32_t>::min();

TEST(Score, Constants) {
    EXPECT_EQ(Score::INF.raw(), 1'000'000'000);
    EXPECT_EQ(Score::MATE.raw(), 20'000'000);
    EXPECT_EQ(Score::MATE_THRESHOLD.raw(), 1'000'000);
    EXPECT_EQ(Score::mated_in(0).raw(), -20'000'000);
    EXPECT_EQ(Score::mated_in(1).raw(), -19'999'999);
    EXPECT_EQ(Score::mate_in(3).raw(), 19'999'997);
    // A mate score is 20,000,000 less its distance in plies, so the shorter mate compares higher
    // and a search that maximises prefers it. Being mated mirrors this: a later mate is less
    // negative.
    static_assert(Score::mate_in(1) > Score::mate_in(3));
    static_assert(Score::mate_in(99) > Score::MATE_THRESHOLD);
    // Even the worst real score must lie above the lower bound, or a search starting from -INF
    // could not raise it.
    static_assert(-Score::INF < Score::mated_in(0));
}

// The centipawn value and the two mate distances exclude each other: a row fills either the first
// optional or both of the others.
struct Classification {
    std::int32_t value;
    bool mate;
    std::optional<std::int32_t> centipawns;
    std::optional<std::int32_t> mate_in;
    std::optional<std::int32_t> mate_in_plies;
};

TEST(Score, Classification) {
    // The threshold itself still counts as centipawns; mates start one beyond it. Plies become
    // moves by rounding up, with the sign kept: 19,999,997 is 3 plies away, hence mate in 2, and
    // -19,999,998 is 2 plies, hence -1.
    const Classification cases[] = {
        {0, false, 0, std::nullopt, std::nullopt},
        {35, false, 35, std::nullopt, std::nullopt},
        {-120, false, -120, std::nullopt, std::nullopt},
        {1'000'000, false, 1'000'000, std::nullopt, std::nullopt},
        {-1'000'000, false, -1'000'000, std::nullopt, std::nullopt},
        {1'000'001, true, std::nullopt, 9'500'000, 19'000'000 - 1},
        {-1'000'001, true, std::nullopt, -9'500'000, -(19'000'000 - 1)},
        // Worked values: mate one ply from the root, 3 plies, mated in 2 and at the root.
        {19'999'999, true, std::nullopt, 1, 1},
        {19'999'998, true, std::nullopt, 1, 2},
        {19'999'997, true, std::nullopt, 2, 3},
        {19'999'995, true, std::nullopt, 3, 5},
        {-19'999'998, true, std::nullopt, -1, -2},
        {-20'000'000 + 4, true, std::nullopt, -2, -4},
        {-20'000'000, true, std::nullopt, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const Score s(c.value);
        EXPECT_EQ(s.is_mate(), c.mate);
        EXPECT_EQ(s.as_centipawns(), c.centipawns);
        EXPECT_EQ(s.as_mate_in(), c.mate_in);
        EXPECT_EQ(s.as_mate_in_plies(), c.mate_in_plies);
    }
}

TEST(Score, TextForm) {
    // The sign has to come from the score, not from the printed number: -5 has a whole part of 0
    // and -20,000,000 a mate distance of 0, yet both need a minus.
    const std::pair<std::int32_t, const char*> cases[] = {
        {35, "+0.35"},
        {-120, "-1.20"},
        {0, "+0.00"},
        {-5, "-0.05"},
        {100, "+1.00"},
        {-99, "-0.99"},
        {1'000'000, "+10000.00"},
        {-1'000'000, "-10000.00"},
        {19'999'999, "+M1"},
        {19'999'995, "+M3"},
        {-19'999'998, "-M1"},
        {-20'000'000, "-M0"},
        {999'999'999, "+M489999999"},  // beyond the mate encoding (never produced): magnitude of as_mate_in
        {1'000'000'000, "+inf"},
        {-1'000'000'000, "-inf"},
        {I32_MAX, "+inf"},
        {I32_MIN, "-inf"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(to_string(Score(value)), text) << value;
    }
}

// Saturation must hold in both directions for both operations, since subtracting a negative can
// overflow upward just as adding a positive can.
TEST(Score, SaturatingArithmetic) {
    EXPECT_EQ(Score(I32_MAX).saturating_add(Score(1)), Score(I32_MAX));
    EXPECT_EQ(Score(I32_MIN).saturating_sub(Score(1)), Score(I32_MIN));
    EXPECT_EQ(Score(I32_MIN).saturating_add(Score(-1)), Score(I32_MIN));
    EXPECT_EQ(Score(I32_MAX).saturating_sub(Score(-1)), Score(I32_MAX));
    EXPECT_EQ(Score(5).saturating_add(Score(-7)), Score(-2));
    EXPECT_EQ(Score(5).saturating_sub(Score(7)), Score(-2));
}

TEST(Score, PlainArithmeticAndOrder) {
    EXPECT_EQ(Score(3) + Score(4), Score(7));
    EXPECT_EQ(Score(3) - Score(4), Score(-1));
    EXPECT_EQ(-Score(3), Score(-3));
    EXPECT_EQ(Score(3) * 4, Score(12));
    Score s(10);
    s += Score(5);
    s -= Score(20);
    EXPECT_EQ(s, Score(-5));
    EXPECT_LT(Score(-1), Score(0));
    EXPECT_GT(Score::mate_in(1), Score::MATE_THRESHOLD);
    // Plain arithmetic wraps at the ends of the range.
    EXPECT_EQ(Score(I32_MAX) + Score(1), Score(I32_MIN));
}

}  // namespace
