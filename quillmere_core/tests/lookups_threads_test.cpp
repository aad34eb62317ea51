#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "move_gen/lookups.hpp"

using namespace quillmere_core::board;
using namespace quillmere_core::move_gen;

// Run on its own (as CI does, one test per process), this is the first use
// of the tables: every thread must wait for the one build and get the same
// complete instance.
TEST(ThreadedLookups, ConcurrentFirstUseBuildsOneInstance) {
    constexpr unsigned THREADS = 8;
    std::atomic<unsigned> ready{0};
    std::vector<const Lookups*> seen(THREADS, nullptr);
    std::vector<Bitboard> rook_a1(THREADS);
    std::vector<Bitboard> between(THREADS);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < THREADS; ++t) {
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            while (ready.load() < THREADS) {
                std::this_thread::yield();
            }
            const Lookups& lookups = Lookups::get_instance();
            seen[t] = &lookups;
            rook_a1[t] = lookups.rook(Bitboard(), Square::A1);
            between[t] = lookups.get_in_between(0, 63);
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (unsigned t = 0; t < THREADS; ++t) {
        EXPECT_EQ(seen[t], &Lookups::get_instance()) << t;
        EXPECT_EQ(rook_a1[t].bits, 0x01010101010101FEu) << t;
        EXPECT_EQ(between[t].bits, 0x0040201008040200u) << t;
    }
}
