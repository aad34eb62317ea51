#pragma once

// A line of moves from the root, and the outcome of searching one principal
// variation to one depth.

#include <cstddef>
#include <cstdint>
#include <mutex>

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

// A line one thread writes, now and then, while another may read it.
class SharedLine {
public:
    void store(const LineResult& line) {
        std::lock_guard lock(mutex_);
        line_ = line;
    }
    [[nodiscard]] LineResult load() const {
        std::lock_guard lock(mutex_);
        return line_;
    }

private:
    mutable std::mutex mutex_;
    LineResult line_;
};

}  // namespace quillmere_engine::search
