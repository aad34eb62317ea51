#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

#include "run_gate.hpp"
#include "test_support.hpp"

using quillmere_engine::RunGate;

namespace {

// Waits (without a clock) until `count` threads wait at the gate.
void await_waiting(const RunGate& gate, std::uint32_t count) {
    while (gate.waiting() != count) {
        std::this_thread::yield();
    }
}

// Threads 1 to `count`, started one after another, each once the one before
// it waits at the gate; each notes its number when it has its turn.
class Waiters {
public:
    Waiters(RunGate& gate, int count) {
        for (int k = 1; k <= count; ++k) {
            threads_.emplace_back([this, &gate, k] {
                const RunGate::Place place = gate.enter();
                {
                    std::lock_guard lock(lock_);
                    order_.push_back(k);
                }
                gate.leave(place);
            });
            await_waiting(gate, static_cast<std::uint32_t>(k));
        }
    }
    // The numbers in the order the turns came, once every thread is done.
    std::vector<int> join() {
        for (std::thread& thread : threads_) {
            thread.join();
        }
        return order_;
    }
    bool none_had_a_turn() {
        std::lock_guard lock(lock_);
        return order_.empty();
    }

private:
    std::mutex lock_;
    std::vector<int> order_;
    std::vector<std::thread> threads_;
};

}  // namespace

// One turn, held here; five threads come one after another and wait for
// it. Given back, it goes round them in the order they came.
TEST(ThreadedRunGate, TurnsGoRoundInTheOrderAskedFor) {
    RunGate gate;
    gate.reset(6, 1);
    const RunGate::Place mine = gate.enter();
    ASSERT_EQ(mine, 0u);
    Waiters waiters(gate, 5);
    gate.leave(mine);
    EXPECT_EQ(waiters.join(), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(gate.waiting(), 0u);
}

// One turn, kept for the first thread: three threads that come before it
// wait, the first takes it at once, and then it goes round them in order.
TEST(ThreadedRunGate, TheKeptFirstTurnIsTakenAtOnce) {
    RunGate gate;
    gate.reset(4, 1, true);
    Waiters waiters(gate, 3);
    const RunGate::Place first = gate.enter_first();
    EXPECT_EQ(first, 0u);
    EXPECT_TRUE(waiters.none_had_a_turn());
    gate.leave(first);
    EXPECT_EQ(waiters.join(), (std::vector<int>{1, 2, 3}));
}

// Both turns are held and never given back; eight threads wait. Opening the
// gate lets every one of them through at once, without a place, and every
// later thread passes straight through.
TEST(ThreadedRunGate, OpeningLetsEveryWaitingThreadThrough) {
    RunGate gate;
    gate.reset(10, 2);
    const RunGate::Place first = gate.enter();
    const RunGate::Place second = gate.enter();
    EXPECT_NE(first, second);
    std::array<std::atomic<RunGate::Place>, 8> got{};
    std::vector<std::thread> threads;
    for (auto& place : got) {
        place.store(0);
        threads.emplace_back([&] { place.store(gate.enter()); });
    }
    await_waiting(gate, 8);
    EXPECT_FALSE(gate.is_open());
    gate.open();
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const auto& place : got) {
        EXPECT_EQ(place.load(), RunGate::NO_PLACE);
    }
    EXPECT_EQ(gate.enter(), RunGate::NO_PLACE);
}

// Twelve threads take turns as fast as they can, on places bound to cores
// or not: never more of them inside than there are turns, never two on one
// place, and each gets all the turns it asks for (a thread passed over for
// good would never finish). A thread bound to a core runs on all of the
// process's again once unbound.
class ThreadedRunGateTurns : public testing::TestWithParam<bool> {};

TEST_P(ThreadedRunGateTurns, NeverMoreInsideThanTurnsAndNoPlaceShared) {
    const bool on_cores = GetParam();
    constexpr std::size_t THREADS = 12;
    constexpr int TURNS_EACH = quillmere_test::SLOW_BUILD ? 300 : 3000;
    RunGate gate;
    std::size_t turns = 3;
    if (on_cores) {
        turns = gate.reset_on_cores(THREADS);
    } else {
        gate.reset(THREADS, turns);
    }
    ASSERT_GE(turns, 1u);
    std::vector<std::atomic<bool>> taken(turns);
    std::atomic<std::size_t> inside{0};
    std::atomic<std::size_t> most_inside{0};
    std::atomic<int> faults{0};
    std::atomic<int> unbound_elsewhere{0};
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < THREADS; ++t) {
        threads.emplace_back([&] {
#if defined(__linux__)
            cpu_set_t before;
            CPU_ZERO(&before);
            (void)sched_getaffinity(0, sizeof before, &before);
#endif
            for (int turn = 0; turn < TURNS_EACH; ++turn) {
                const RunGate::Place place = gate.enter();
                if (place >= turns || taken[place].exchange(true)) {
                    faults.fetch_add(1);
                    continue;
                }
                const std::size_t now_inside = inside.fetch_add(1) + 1;
                std::size_t most = most_inside.load();
                while (now_inside > most && !most_inside.compare_exchange_weak(most, now_inside)) {
                }
                std::this_thread::yield();
                inside.fetch_sub(1);
                taken[place].store(false);
                gate.leave(place);
            }
            gate.unbind();
#if defined(__linux__)
            cpu_set_t after;
            CPU_ZERO(&after);
            (void)sched_getaffinity(0, sizeof after, &after);
            if (!CPU_EQUAL(&before, &after)) {
                unbound_elsewhere.fetch_add(1);
            }
#endif
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(faults.load(), 0);
    EXPECT_LE(most_inside.load(), turns);
    EXPECT_EQ(unbound_elsewhere.load(), 0);
    EXPECT_EQ(gate.waiting(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Places, ThreadedRunGateTurns, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& param) {
                             return param.param ? "BoundToCores" : "Unbound";
                         });
