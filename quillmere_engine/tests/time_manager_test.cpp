#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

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
    const std::atomic<bool> stop{false};
    const TimeManager tm(SearchLimits{c.limit}, stop);
    EXPECT_EQ(tm.soft_bound(), c.soft);
    EXPECT_EQ(tm.hard_bound(), c.hard);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimeManagerBounds,
    testing::Values(
        BoundsCase{"Infinite", {TimeLimit::Infinite{}}, Duration::max(), Duration::max()},
        BoundsCase{"FixedTime", {TimeLimit::FixedTime{1000ms}}, 985ms, 985ms},
        // 60 s / 30 = 2 s and 60 s * 0.2 = 12 s.
        BoundsCase{"ClockWithoutIncrement", {TimeLimit::Clock{60s, 0s}}, 1985ms, 11985ms},
        // Pool 10.75 s: soft 0.75 + 10.75 / 30 s, hard 0.75 + 2.15 s.
        BoundsCase{"ClockWithIncrement", {TimeLimit::Clock{10s, 1s}}, 1108333333ns - 15ms, 2900ms - 15ms},
        // Base 3 s: soft 0.8 * 3 s, hard 4 * 3 s.
        BoundsCase{"MovesToGo", {TimeLimit::ClockWithMovesToGo{30s, 0s, 10}}, 2385ms, 11985ms},
        // One move to go: 4 * 30 s is capped at the clock.
        BoundsCase{"LastMoveBeforeTheControl", {TimeLimit::ClockWithMovesToGo{30s, 0s, 1}}, 23985ms, 29985ms},
        // A count of zero is read as a plain clock.
        BoundsCase{"ZeroMovesToGo", {TimeLimit::ClockWithMovesToGo{60s, 0s, 0}}, 1985ms, 11985ms},
        // Less time than the margin leaves nothing: stop at the first chance.
        BoundsCase{"ClockBelowTheMargin", {TimeLimit::Clock{10ms, 0s}}, 0s, 0s},
        BoundsCase{"NoTimeLeft", {TimeLimit::Clock{0s, 0s}}, 0s, 0s}),
    [](const testing::TestParamInfo<BoundsCase>& info) { return std::string(info.param.name); });

// A clock too large for any game gives bounds too far away to matter, not
// an overflow.
TEST(TimeManager, AbsurdClocksSaturate) {
    const std::atomic<bool> stop{false};
    constexpr auto century = std::chrono::hours(24 * 365 * 100);
    for (const TimeLimit& limit : {TimeLimit{TimeLimit::Clock{Duration::max(), Duration::max()}},
                                   TimeLimit{TimeLimit::ClockWithMovesToGo{Duration::max(), Duration::max(), 1}}}) {
        const TimeManager tm(SearchLimits{limit}, stop);
        EXPECT_GT(tm.soft_bound(), century);
        EXPECT_GT(tm.hard_bound(), century);
        EXPECT_FALSE(tm.out_of_time());
    }
}

TEST(TimeManager, DepthAndNodeLimitsEndTheDeepening) {
    const std::atomic<bool> stop{false};
    const TimeManager tm(SearchLimits{{TimeLimit::Infinite{}}, 5000, 5}, stop);
    EXPECT_FALSE(tm.check_soft_bound(4, 4999));
    EXPECT_TRUE(tm.check_soft_bound(5, 0));
    EXPECT_TRUE(tm.check_soft_bound(1, 5000));
}

TEST(TimeManager, HardBoundIsTheNodeLimitAndTheClockAndFlagAreAskedApart) {
    std::atomic<bool> stop{false};
    const TimeManager tm(SearchLimits{{TimeLimit::Infinite{}}, 100'000, 32767}, stop);
    EXPECT_FALSE(tm.check_hard_bound(100'000 - 1));
    EXPECT_TRUE(tm.check_hard_bound(100'000));
    EXPECT_FALSE(tm.out_of_time());
    EXPECT_FALSE(tm.stop_requested());
    stop = true;
    EXPECT_TRUE(tm.stop_requested());
    EXPECT_FALSE(tm.check_hard_bound(0));  // the flag is not the node limit
}

TEST(TimeManager, ExpiredTimeIsOutOfTimeUntilTheClockRestarts) {
    const std::atomic<bool> stop{false};
    TimeManager tm(SearchLimits{{TimeLimit::FixedTime{10ms}}}, stop);  // both bounds 0
    EXPECT_TRUE(tm.out_of_time());
    EXPECT_TRUE(tm.check_soft_bound(1, 0));
    // A ponder search's clock starts at ponderhit.
    tm.restart(TimeManager::Clock::now() + 1h);
    EXPECT_FALSE(tm.out_of_time());
    EXPECT_FALSE(tm.check_soft_bound(1, 0));
}

TEST(TimeManager, EffortScalesTheSoftBoundFromDepthTen) {
    const std::atomic<bool> stop{false};
    TimeManager tm(SearchLimits{{TimeLimit::FixedTime{2015ms}}}, stop);  // soft bound 2 s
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
