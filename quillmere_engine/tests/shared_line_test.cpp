#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "search/line.hpp"
#include "test_support.hpp"

using quillmere_core::board::Move;
using quillmere_core::board::OptionalMove;
using quillmere_engine::Score;
using quillmere_engine::search::LineResult;
using quillmere_engine::search::SharedLine;

namespace {

// Line number `n`: every part of it says n, so that a line put together
// from two writes shows.
LineResult numbered_line(std::uint32_t n) {
    LineResult line;
    line.move = OptionalMove(Move(n + 1));
    line.score = Score(static_cast<std::int32_t>(n % 1000));
    line.depth = static_cast<std::uint16_t>(n % 200);
    line.seldepth = line.depth;
    for (std::uint32_t i = 0; i <= n % 60; ++i) {
        line.pv.push(Move(n + 1));
    }
    return line;
}

bool whole(const LineResult& line) {
    if (!line.move) {
        return line.pv.empty();  // the empty line it starts with
    }
    const std::uint32_t n = line.move.move().value - 1;
    const LineResult expected = numbered_line(n);
    if (line.score != expected.score || line.depth != expected.depth || line.seldepth != expected.seldepth ||
        line.pv.size() != expected.pv.size()) {
        return false;
    }
    for (const Move move : line.pv) {
        if (move.value != n + 1) {
            return false;
        }
    }
    return true;
}

}  // namespace

// A reader takes a line without a lock while its writer stores one after
// another as fast as it can: every line read is one line written, whole,
// and never older than one read before it.
TEST(ThreadedSharedLine, ReadersSeeOnlyWholeLines) {
    SharedLine shared;
    constexpr std::uint32_t WRITES = quillmere_test::SLOW_BUILD ? 20'000 : 200'000;
    std::atomic<bool> writing{true};
    std::thread writer([&] {
        for (std::uint32_t n = 0; n < WRITES; ++n) {
            shared.store(numbered_line(n));
        }
        writing.store(false);
    });
    std::uint64_t reads = 0;
    std::uint64_t torn = 0;
    std::uint64_t older = 0;
    std::uint32_t last = 0;
    while (writing.load()) {
        const LineResult line = shared.load();
        ++reads;
        torn += !whole(line);
        if (line.move) {
            older += line.move.move().value < last;
            last = line.move.move().value;
        }
    }
    writer.join();
    EXPECT_EQ(torn, 0u) << "of " << reads << " reads";
    EXPECT_EQ(older, 0u) << "of " << reads << " reads";
    EXPECT_TRUE(whole(shared.load()));
    EXPECT_EQ(shared.load().move, OptionalMove(Move(WRITES)));
}
