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
    for (const WdlModel* model : {&HANDWRITTEN_WDL, &NETWORK_WDL}) {
        for (std::int32_t material = 0; material <= 80; material += 2) {
            std::uint32_t win_before = 0;
            std::uint32_t loss_before = 1000;
            for (std::int32_t cp = -1500; cp <= 1500; cp += 25) {
                const Wdl wdl = wdl_of(Score(cp), material, *model);
                EXPECT_EQ(wdl.win + wdl.draw + wdl.loss, 1000u) << cp << " at material " << material;
                EXPECT_GE(wdl.win, win_before) << cp << " at material " << material;
                EXPECT_LE(wdl.loss, loss_before) << cp << " at material " << material;
                win_before = wdl.win;
                loss_before = wdl.loss;
                const Wdl mirrored = wdl_of(Score(-cp), material, *model);
                EXPECT_NEAR(mirrored.win, wdl.loss, 1) << cp << " at material " << material;
            }
        }
        // Mates are certain; tablebase wins far beyond the model's range too.
        EXPECT_EQ(wdl_of(Score::mate_in(5), 30, *model), (Wdl{1000, 0, 0}));
        EXPECT_EQ(wdl_of(Score::mated_in(4), 30, *model), (Wdl{0, 0, 1000}));
        EXPECT_EQ(wdl_of(Score(1'000'000), 10, *model), (Wdl{1000, 0, 0}));
    }
}

// Values of the fitted models, worked out by hand from their coefficients
// (tools/wdl_summary.txt and tools/wdl_summary_network.txt print a and b):
// the full board (material 78, t = 1.345) and an ending (material 18,
// t = 0.310).
TEST(WdlModel, FollowsTheFittedModels) {
    const Board start = Board::starting_position();
    EXPECT_EQ(wdl_material(start), 78);
    EXPECT_EQ(wdl_material(parse_fen_or_die("8/5pk1/6p1/8/8/6P1/r4PK1/R7 w - - 0 40")), 14);
    const struct {
        const WdlModel& model;
        std::int32_t material;
        double a, b;
    } cases[] = {
        {HANDWRITTEN_WDL, 78, 84.8, 185.0},
        {HANDWRITTEN_WDL, 18, 363.3, 190.8},
        {NETWORK_WDL, 78, 92.9, 176.4},
        {NETWORK_WDL, 18, 351.8, 140.8},
    };
    for (const auto& c : cases) {
        for (const std::int32_t cp : {14, 200}) {
            const Wdl wdl = wdl_of(Score(cp), c.material, c.model);
            EXPECT_NEAR(wdl.win, 1000 / (1 + std::exp((c.a - cp) / c.b)), 1) << cp << " at material " << c.material;
            EXPECT_NEAR(wdl.loss, 1000 / (1 + std::exp((c.a + cp) / c.b)), 1) << cp << " at material " << c.material;
        }
    }
    // The two evaluations' scores mean different chances: the network's
    // 200 centipawns in an ending win less often.
    EXPECT_EQ(wdl_of(Score(200), 18, HANDWRITTEN_WDL).win, 298u);
    EXPECT_EQ(wdl_of(Score(200), 18, NETWORK_WDL).win, 254u);
}

}  // namespace
