#pragma once

// A line of moves from the root, and the outcome of searching one principal
// variation to one depth.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "board/move_repr.hpp"
#include "score.hpp"
#include "search_result.hpp"
#include "util/fixed_list.hpp"

namespace quillmere_engine::search {

namespace constants {
inline constexpr std::int32_t MAX_ITERATIONS = 256;
// The node search plies a principal variation can reach: no node is
// searched deeper than the iteration's depth.
inline constexpr std::size_t MAX_PV_PLY = MAX_ITERATIONS + 1;
}  // namespace constants

// A line from the root, as the search proved it.
using Line = quillmere_core::util::FixedList<quillmere_core::board::Move, constants::MAX_PV_PLY>;

// The outcome of searching one principal variation to one depth.
struct LineResult {
    quillmere_core::board::OptionalMove move;
    Score score;
    ScoreBound bound = ScoreBound::Exact;
    std::uint16_t depth = 0;
    std::uint16_t seldepth = 0;
    Line pv;
};

// A line one thread writes, now and then, while others may read it. A
// reader never waits for the writer, which may be waiting for a core in the
// middle of a write: it reads the last line written in full.
//
// Two slots, written in turn, each with a sequence number that is odd while
// the slot is being written; the number of the last slot written in full
// says which to read. A reader that finds its slot changed under it (the
// writer has since written twice) reads again.
class SharedLine {
public:
    SharedLine() { store(LineResult{}); }
    SharedLine(const SharedLine&) = delete;
    SharedLine& operator=(const SharedLine&) = delete;

    // One writer at a time.
    void store(const LineResult& line) {
        const std::uint32_t next = latest_.load(std::memory_order_relaxed) + 1;
        Slot& slot = slots_[next % 2];
        std::array<std::uint64_t, WORDS> words{};
        std::memcpy(words.data(), &line, sizeof line);
        const std::uint32_t sequence = slot.sequence.load(std::memory_order_relaxed);
        slot.sequence.store(sequence + 1, std::memory_order_relaxed);
        for (std::size_t i = 0; i < WORDS; ++i) {
            slot.words[i].store(words[i], std::memory_order_release);
        }
        slot.sequence.store(sequence + 2, std::memory_order_release);
        latest_.store(next, std::memory_order_release);
    }

    [[nodiscard]] LineResult load() const {
        std::array<std::uint64_t, WORDS> words{};
        while (true) {
            const Slot& slot = slots_[latest_.load(std::memory_order_acquire) % 2];
            const std::uint32_t before = slot.sequence.load(std::memory_order_acquire);
            if (before % 2 != 0) {
                continue;  // the writer has moved on to this slot
            }
            for (std::size_t i = 0; i < WORDS; ++i) {
                words[i] = slot.words[i].load(std::memory_order_acquire);
            }
            if (slot.sequence.load(std::memory_order_acquire) == before) {
                break;
            }
        }
        LineResult line;
        std::memcpy(static_cast<void*>(&line), words.data(), sizeof line);
        return line;
    }

private:
    static_assert(std::is_trivially_copyable_v<LineResult>);
    static constexpr std::size_t WORDS = (sizeof(LineResult) + 7) / 8;
    struct Slot {
        std::atomic<std::uint32_t> sequence{0};
        std::array<std::atomic<std::uint64_t>, WORDS> words{};
    };

    std::array<Slot, 2> slots_;
    std::atomic<std::uint32_t> latest_{0};
};

}  // namespace quillmere_engine::search
