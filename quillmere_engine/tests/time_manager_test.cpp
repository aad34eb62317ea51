#include <gtest/gtest.h>

#include <chrono>
#include <variant>

#include "time_manager.hpp"

using namespace quillmere_engine;
using namespace std::chrono_literals;

namespace {

struct BoundsCase {
    const char* name;
    TimeLimit limit;
    Duration soft;
    Duration hard;
};

void PrintTo(const BoundsCase& c, std::ostream* out) { *out << c.name; }

class TimeManagerBounds : public testing::TestWithParam<BoundsCase> {};

}  // namespace

TEST_P(TimeManagerBounds, SoftAndHardBoundsLessTheMargin) {
    const BoundsCase& c = GetParam();
    const TimeManager tm(SearchLimits{c.limit});
    EXPECT_EQ(tm.soft_bound(), c.soft);
    EXPECT_EQ(tm.hard_bound(), c.hard);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimeManagerBounds,
    testing::Values(
        BoundsCase{"Infinite", {TimeLimit::Infinite{}}, Duration::max(), Duration::max()},
        BoundsCase{"FixedTime", {TimeLimit::FixedTime{1000ms}}, 985ms, 985ms},
        // A short fixed time keeps back at most a fifth of itself, not the
        // whole overhead: 10 ms is searched for 8 ms, not for none.
        BoundsCase{"ShortFixedTime", {TimeLimit::FixedTime{10ms}}, 8ms, 8ms},
        BoundsCase{"FixedTimeBelowFiveOverheads", {TimeLimit::FixedTime{50ms}}, 40ms, 40ms},
        BoundsCase{"FixedTimeOfFiveOverheads", {TimeLimit::FixedTime{75ms}}, 60ms, 60ms},
        BoundsCase{"NoFixedTime", {TimeLimit::FixedTime{0ms}}, 0s, 0s},
        // 60 s / 30 = 2 s and 60 s * 0.2 = 12 s.
        BoundsCase{"ClockWithoutIncrement", {TimeLimit::Clock{60s, 0s}}, 1985ms, 11985ms},
        // Pool 10.75 s: soft 0.75 + 10.75 / 30 s, hard 0.75 + 2.15 s.
        BoundsCase{"ClockWithIncrement", {TimeLimit::Clock{10s, 1s}}, 1108333333ns - 15ms, 2900ms - 15ms},
        // Base 3 s: soft 0.8 * 3 s, hard 4 * 3 s.
        BoundsCase{"MovesToGo", {TimeLimit::ClockWithMovesToGo{30s, 0s, 10}}, 2385ms, 11985ms},
        // One move to go: 4 * 30 s is held to the four fifths of the clock
        // that its reserve leaves, and so is the soft bound 0.8 * 30 s.
        BoundsCase{"LastMoveBeforeTheControl", {TimeLimit::ClockWithMovesToGo{30s, 0s, 1}}, 23985ms, 23985ms},
        BoundsCase{"LastSecondBeforeTheControl", {TimeLimit::ClockWithMovesToGo{1s, 0s, 1}}, 785ms, 785ms},
        // Four to go: base 1 s, hard 4 s held to 3.2 s.
        BoundsCase{"FourMovesToGo", {TimeLimit::ClockWithMovesToGo{4s, 0s, 4}}, 785ms, 3185ms},
        // Living on the increment: three increments (300 ms) stay on the
        // clock, so the hard bound 75 + 0.2 * 475 ms is held to 100 ms; the
        // soft bound 75 + 475 / 30 ms is below it.
        BoundsCase{"ClockOnTheIncrement", {TimeLimit::Clock{400ms, 100ms}}, 75833333ns, 85ms},
        // A clock of fewer than four increments may still spend a fifth.
        BoundsCase{"ClockBelowItsReserve", {TimeLimit::Clock{100ms, 100ms}}, 5ms, 5ms},
        BoundsCase{"BaseSmallNextToTheIncrement", {TimeLimit::Clock{2s, 1s}}, 385ms, 385ms},
        // A count of zero is read as a plain clock.
        BoundsCase{"ZeroMovesToGo", {TimeLimit::ClockWithMovesToGo{60s, 0s, 0}}, 1985ms, 11985ms},
        // Less time than the margin leaves nothing: stop at the first chance.
        BoundsCase{"ClockBelowTheMargin", {TimeLimit::Clock{10ms, 0s}}, 0s, 0s},
        BoundsCase{"NoTimeLeft", {TimeLimit::Clock{0s, 0s}}, 0s, 0s}),
    [](const testing::TestParamInfo<BoundsCase>& test) { return std::string(test.param.name); });

// Whatever the clock and the count, the hard bound plus the overhead leaves
// a fifth of the clock, and three increments once the clock holds four.
TEST(TimeManager, EveryClockKeepsAReserve) {
    for (const Duration remaining : {Duration(0ms), Duration(50ms), Duration(300ms), Duration(450ms), Duration(1s),
                                     Duration(9s), Duration(60s), Duration(3600s)}) {
        for (const Duration increment : {Duration(0ms), Duration(10ms), Duration(100ms), Duration(1s), Duration(30s)}) {
            for (const std::uint32_t moves_to_go : {0u, 1u, 2u, 3u, 4u, 5u, 10u, 40u}) {
                using MovesToGo = TimeLimit::ClockWithMovesToGo;
                const TimeLimit limit = moves_to_go == 0 ? TimeLimit{TimeLimit::Clock{remaining, increment}}
                                                         : TimeLimit{MovesToGo{remaining, increment, moves_to_go}};
                const TimeManager tm(SearchLimits{limit});
                const Duration used = tm.hard_bound() + SearchLimits{}.move_overhead;
                SCOPED_TRACE(testing::Message() << remaining.count() << " ns + " << increment.count() << " ns, "
                                                << moves_to_go << " to go");
                EXPECT_LE(tm.soft_bound(), tm.hard_bound());
                if (remaining > SearchLimits{}.move_overhead) {
                    EXPECT_LE(used * 5, remaining * 4);
                }
                if (remaining >= increment * 4 && remaining > SearchLimits{}.move_overhead) {
                    EXPECT_LE(used + increment * 3, remaining);
                }
            }
        }
    }
}

// The move overhead comes off both bounds, all of it, for every clock, and
// for a fixed time as far as a fifth of it.
TEST(TimeManager, MoveOverheadComesOffBothBounds) {
    const auto with_overhead = [](const TimeLimit& limit, Duration overhead) {
        SearchLimits limits{limit};
        limits.move_overhead = overhead;
        return limits;
    };
    for (const TimeLimit& limit :
         {TimeLimit{TimeLimit::FixedTime{3000ms}}, TimeLimit{TimeLimit::Clock{60s, 0s}},
          TimeLimit{TimeLimit::Clock{10s, 1s}}, TimeLimit{TimeLimit::ClockWithMovesToGo{30s, 0s, 10}}}) {
        const TimeManager usual(SearchLimits{limit});
        const TimeManager none(with_overhead(limit, 0ms));
        const TimeManager slow(with_overhead(limit, 500ms));
        EXPECT_EQ(none.soft_bound() - usual.soft_bound(), 15ms);
        EXPECT_EQ(none.hard_bound() - usual.hard_bound(), 15ms);
        EXPECT_EQ(usual.soft_bound() - slow.soft_bound(), 485ms);
        EXPECT_EQ(usual.hard_bound() - slow.hard_bound(), 485ms);
    }
    // More overhead than time: stop at the first chance. No time limit: no
    // overhead either.
    const TimeManager short_clock(with_overhead(TimeLimit{TimeLimit::Clock{1s, 0s}}, 5s));
    EXPECT_EQ(short_clock.hard_bound(), 0s);
    const TimeManager fixed(with_overhead(TimeLimit{TimeLimit::FixedTime{1s}}, 5s));
    EXPECT_EQ(fixed.hard_bound(), 800ms);
    const TimeManager infinite(with_overhead(TimeLimit{TimeLimit::Infinite{}}, 5s));
    EXPECT_EQ(infinite.hard_bound(), Duration::max());
}

// A clock too large for any game gives bounds too far away to matter, not
// an overflow.
TEST(TimeManager, AbsurdClocksSaturate) {
    constexpr auto century = std::chrono::hours(24 * 365 * 100);
    for (const TimeLimit& limit : {TimeLimit{TimeLimit::Clock{Duration::max(), Duration::max()}},
                                   TimeLimit{TimeLimit::ClockWithMovesToGo{Duration::max(), Duration::max(), 1}}}) {
        const TimeManager tm(SearchLimits{limit});
        EXPECT_GT(tm.soft_bound(), century);
        EXPECT_GT(tm.hard_bound(), century);
        EXPECT_FALSE(tm.out_of_time());
    }
}

TEST(SearchLimits, DepthAndNodeLimitsEndTheDeepening) {
    const SearchLimits limits{{TimeLimit::Infinite{}}, 5000, 5};
    EXPECT_FALSE(limits.depth_reached(4) || limits.nodes_reached(4999));
    EXPECT_TRUE(limits.depth_reached(5));
    EXPECT_TRUE(limits.nodes_reached(5000));
}

TEST(SearchLimits, TheNodeLimitIsApartFromTheClock) {
    const SearchLimits limits{{TimeLimit::Infinite{}}, 100'000, 32767};
    EXPECT_FALSE(limits.nodes_reached(100'000 - 1));
    EXPECT_TRUE(limits.nodes_reached(100'000));
    const TimeManager tm(limits);
    EXPECT_FALSE(tm.out_of_time());
    EXPECT_FALSE(tm.soft_bound_passed(100));
}

TEST(SearchLimits, HelpersKeepTheRootDepthNodesAndTablesButNoClockOrLines) {
    SearchLimits limits{{TimeLimit::FixedTime{10ms}}, 777, 9};
    limits.ponder = true;
    limits.mate = 3;
    limits.multipv = 4;
    limits.search_moves.push_back(quillmere_core::board::Move{});
    limits.tablebase.probe_limit = 5;
    const SearchLimits helper = limits.for_helpers();
    EXPECT_TRUE(std::holds_alternative<TimeLimit::Infinite>(helper.time_limit.value));
    EXPECT_EQ(helper.max_nodes, 777u);
    EXPECT_EQ(helper.max_depth, 9);
    EXPECT_EQ(helper.search_moves, limits.search_moves);
    EXPECT_EQ(helper.tablebase, limits.tablebase);
    EXPECT_FALSE(helper.ponder);
    EXPECT_FALSE(helper.mate);
    EXPECT_EQ(helper.multipv, 1u);
}

TEST(TimeManager, ExpiredTimeIsOutOfTimeUntilTheClockRestarts) {
    TimeManager tm(SearchLimits{{TimeLimit::Clock{10ms, 0ms}}});  // both bounds 0
    EXPECT_TRUE(tm.out_of_time());
    EXPECT_TRUE(tm.soft_bound_passed(1));
    // A ponder search's clock starts at ponderhit.
    tm.restart(TimeManager::Clock::now() + 1h);
    EXPECT_FALSE(tm.out_of_time());
    EXPECT_FALSE(tm.soft_bound_passed(1));
}

TEST(TimeManager, EffortScalesTheSoftBoundFromDepthTen) {
    TimeManager tm(SearchLimits{{TimeLimit::FixedTime{2015ms}}});  // soft bound 2 s
    tm.effort_factor = 0.9;
    EXPECT_EQ(tm.soft_bound_at(9), 2s);
    EXPECT_EQ(tm.soft_bound_at(12), 1300ms);  // 2 s * (2.0 - 1.35)
    tm.effort_factor = 0.0;
    EXPECT_EQ(tm.soft_bound_at(10), 4s);
    tm.effort_factor = 1.0;
    EXPECT_EQ(tm.soft_bound_at(10), 1s);
    // Out of range (here: negative) means no bound.
    tm.effort_factor = 2.0;
    EXPECT_EQ(tm.soft_bound_at(10), Duration::max());
}
