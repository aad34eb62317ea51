#pragma once

// Two quiet moves per ply that recently caused a cut-off there.

#include <array>
#include <cstdint>

#include "board/move_repr.hpp"

namespace quillmere_engine::move_ordering::killer_table {

using quillmere_core::board::Move;
using quillmere_core::board::OptionalMove;

class KillerTable {
public:
    // Plies from 0 to PLIES - 1 keep killers; deeper ones are ignored.
    static constexpr std::uint32_t PLIES = 32;

    // The new move takes the first slot, the old first moves to the second.
    // There is no duplicate test: storing a move twice fills both slots.
    void store(std::uint32_t ply, Move move) {
        if (ply >= PLIES) return;
        auto& slots = killers_[ply];
        slots[1] = slots[0];
        slots[0] = move;
    }

    [[nodiscard]] bool is_killer(std::uint32_t ply, Move move) const {
        if (ply >= PLIES) return false;
        const auto& slots = killers_[ply];
        return slots[0] == OptionalMove(move) || slots[1] == OptionalMove(move);
    }

    // The two slots of a ply, first then second.
    [[nodiscard]] const std::array<OptionalMove, 2>& at(std::uint32_t ply) const { return killers_[ply]; }

private:
    std::array<std::array<OptionalMove, 2>, PLIES> killers_{};
};

}  // namespace quillmere_engine::move_ordering::killer_table

namespace quillmere_engine::move_ordering {
using killer_table::KillerTable;
}  // namespace quillmere_engine::move_ordering
