#include <gtest/gtest.h>

#include <random>

#include "board/board.hpp"
#include "strength.hpp"
#include "test_positions.hpp"

namespace {

using quillmere_core::board::Board;
using quillmere_engine::SearchLimits;
using quillmere_test::parse_fen_or_die;
using namespace quillmere_uci;

TEST(Strength, RatingComesFromUciEloOrTheSkillLevel) {
    Strength strength;
    EXPECT_EQ(strength.rating(), std::nullopt);  // the defaults: full strength
    strength.elo = 1800;
    EXPECT_EQ(strength.rating(), std::nullopt);  // UCI_Elo alone limits nothing
    strength.skill = 0;
    EXPECT_EQ(strength.rating(), Strength::ELO_MIN);
    strength.skill = 10;
    EXPECT_EQ(strength.rating(), (Strength::ELO_MIN + Strength::ELO_MAX) / 2);
    strength.skill = 19;  // the step below full strength: 1100 + 19 * 52.5, rounded down
    EXPECT_EQ(strength.rating(), 2097);
    strength.limit = true;  // UCI_LimitStrength wins over the Skill Level
    EXPECT_EQ(strength.rating(), 1800);
}

TEST(Strength, BudgetRisesWithTheRating) {
    EXPECT_EQ(node_budget(Strength::ELO_MIN), 1u);
    std::uint64_t before = 0;
    for (std::int64_t elo = Strength::ELO_MIN; elo <= Strength::ELO_MAX; elo += 10) {
        const std::uint64_t nodes = node_budget(elo);
        EXPECT_GE(nodes, before) << elo;
        before = nodes;
    }
    EXPECT_GT(node_budget(Strength::ELO_MAX), 100 * node_budget(1500));
}

TEST(Strength, LimitsTheNodesButNotTheConversionOfABareKing) {
    std::mt19937_64 random(7);
    const struct {
        const char* fen;
        bool full_strength;
    } cases[] = {
        {"8/8/8/4k3/8/8/8/R3K3 w - - 0 1", true},      // rook against a bare king
        {"8/8/8/4k3/8/8/8/3QK3 w - - 0 1", true},      // queen
        {"8/8/8/4k3/8/8/8/R3K3 b - - 0 1", false},     // the bare king's own move
        {"8/8/8/4k3/8/8/8/2BNK3 w - - 0 1", false},    // no rook or queen
        {"8/8/8/4k3/4p3/8/8/R3K3 w - - 0 1", false},   // the king is not bare
        {quillmere_test::START_FEN.data(), false},
    };
    for (const auto& c : cases) {
        const Board board = parse_fen_or_die(c.fen);
        EXPECT_EQ(converts_at_full_strength(board), c.full_strength) << c.fen;
        SearchLimits limits;
        limit_strength(limits, board, 1500, random);
        if (c.full_strength) {
            EXPECT_EQ(limits, SearchLimits()) << c.fen;
        } else {
            EXPECT_GE(limits.max_nodes, node_budget(1500) * 7 / 10 - 1) << c.fen;
            EXPECT_LE(limits.max_nodes, node_budget(1500) * 14 / 10 + 1) << c.fen;
            EXPECT_EQ(limits.think_share, LIMITED_THINK_SHARE) << c.fen;
        }
    }
    // A node limit of the go's own is never raised.
    SearchLimits limits;
    limits.max_nodes = 10;
    limit_strength(limits, Board::starting_position(), Strength::ELO_MAX, random);
    EXPECT_EQ(limits.max_nodes, 10u);
}

TEST(Strength, LongerThinkingTimesRaiseTheBudgetSlowly) {
    using std::chrono::milliseconds;
    using quillmere_engine::TimeLimit;
    // Up to the bounds of 10 s + 0.1 s nothing is added; six times that adds
    // the allowance once, then it grows with the logarithm up to its cap.
    EXPECT_EQ(time_allowance(milliseconds(1)), 0);
    EXPECT_EQ(time_allowance(TIME_ALLOWANCE_FROM), 0);
    EXPECT_EQ(time_allowance(TIME_ALLOWANCE_FROM * 6), std::lround(TIME_ALLOWANCE_PER_SIXFOLD));
    EXPECT_EQ(time_allowance(TIME_ALLOWANCE_FROM * 36), TIME_ALLOWANCE_MAX);
    EXPECT_EQ(time_allowance(std::chrono::hours(1000)), TIME_ALLOWANCE_MAX);
    std::int64_t before = 0;
    for (auto bound = TIME_ALLOWANCE_FROM; bound < TIME_ALLOWANCE_FROM * 40; bound += milliseconds(50)) {
        EXPECT_GE(time_allowance(bound), before);
        before = time_allowance(bound);
    }
    // The top of the range, with the allowance, still asks more of a longer
    // search.
    EXPECT_GT(node_budget(Strength::ELO_MAX + TIME_ALLOWANCE_MAX), 2 * node_budget(Strength::ELO_MAX));

    // Through the limits: 10 s + 0.1 s and a fixed short time get the plain
    // budget, 60 s + 0.6 s that of about 100 Elo more, `go nodes` (no clock)
    // the plain one.
    const Board board = Board::starting_position();
    const auto budget_range = [&](const TimeLimit& time_limit) {
        std::mt19937_64 random(3);
        std::uint64_t least = UINT64_MAX;
        std::uint64_t most = 0;
        for (int i = 0; i < 200; ++i) {
            SearchLimits limits;
            limits.time_limit = time_limit;
            limit_strength(limits, board, 1900, random);
            least = std::min(least, limits.max_nodes);
            most = std::max(most, limits.max_nodes);
        }
        return std::pair{least, most};
    };
    const auto within_spread = [](std::pair<std::uint64_t, std::uint64_t> range, std::uint64_t budget) {
        return range.first >= budget * 7 / 10 - 1 && range.second <= budget * 14 / 10 + 1;
    };
    using Clock = TimeLimit::Clock;
    EXPECT_TRUE(within_spread(budget_range(TimeLimit{Clock{std::chrono::seconds(10), milliseconds(100)}}),
                              node_budget(1900)));
    EXPECT_TRUE(within_spread(budget_range(TimeLimit{TimeLimit::FixedTime{milliseconds(100)}}), node_budget(1900)));
    EXPECT_TRUE(within_spread(budget_range(TimeLimit{}), node_budget(1900)));
    const SearchLimits long_clock{.time_limit = TimeLimit{Clock{std::chrono::seconds(60), milliseconds(600)}}};
    const std::int64_t allowance = time_allowance(quillmere_engine::TimeManager(long_clock).soft_bound());
    EXPECT_NEAR(allowance, TIME_ALLOWANCE_PER_SIXFOLD, 5);
    EXPECT_TRUE(within_spread(budget_range(long_clock.time_limit), node_budget(1900 + allowance)));
}

}  // namespace
