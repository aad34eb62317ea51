#include <gtest/gtest.h>

#include <cmath>

#include "board/board.hpp"
#include "test_positions.hpp"
#include "wdl_model.hpp"

namespace {

using quillmere_core::board::Board;
using quillmere_engine::Score;
using quillmere_test::parse_fen_or_die;
using namespace quillmere_uci;

TEST(WdlModel, SumsToAThousandRisesWithTheScoreAndIsSymmetric) {
    for (std::int32_t material = 0; material <= 80; material += 4) {
        std::uint32_t win_before = 0;
        std::uint32_t loss_before = 1000;
        for (std::int32_t cp = -1500; cp <= 1500; cp += 25) {
            const Wdl wdl = wdl_of(Score(cp), material);
            EXPECT_EQ(wdl.win + wdl.draw + wdl.loss, 1000u) << cp << " at material " << material;
            EXPECT_GE(wdl.win, win_before) << cp << " at material " << material;
            EXPECT_LE(wdl.loss, loss_before) << cp << " at material " << material;
            win_before = wdl.win;
            loss_before = wdl.loss;
            const Wdl mirrored = wdl_of(Score(-cp), material);
            EXPECT_NEAR(mirrored.win, wdl.loss, 1) << cp << " at material " << material;
        }
    }
    // Mates are certain; tablebase wins far beyond the model's range too.
    EXPECT_EQ(wdl_of(Score::mate_in(5), 30), (Wdl{1000, 0, 0}));
    EXPECT_EQ(wdl_of(Score::mated_in(4), 30), (Wdl{0, 0, 1000}));
    EXPECT_EQ(wdl_of(Score(1'000'000), 10), (Wdl{1000, 0, 0}));
}

// Values of the fitted model, worked out by hand from its coefficients:
// the full board (material 78, t = 1.345: a = 69.6, b = 202.4) and an
// ending (material 18, t = 0.310: a = 348.2, b = 186.4).
TEST(WdlModel, FollowsTheFittedModel) {
    const Board start = Board::starting_position();
    EXPECT_EQ(wdl_material(start), 78);
    EXPECT_EQ(wdl_material(parse_fen_or_die("8/5pk1/6p1/8/8/6P1/r4PK1/R7 w - - 0 40")), 14);
    const Wdl opening = wdl_of(Score(14), 78);
    EXPECT_NEAR(opening.win, 432, 1);
    EXPECT_NEAR(opening.loss, 398, 1);
    const Wdl ending = wdl_of(Score(200), 18);
    EXPECT_NEAR(ending.win, 1000 / (1 + std::exp((348.2 - 200) / 186.4)), 2);
    EXPECT_NEAR(ending.loss, 1000 / (1 + std::exp((348.2 + 200) / 186.4)), 2);
}

}  // namespace
