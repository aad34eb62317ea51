#pragma once

// Quiet-move history: per colour, a score for every from-square/to-square
// pair, raised for quiet moves that caused a cut-off and lowered for the
// quiet moves tried before them.

#include <array>
#include <cstdint>
#include <span>

#include "board/move_repr.hpp"
#include "board/piece.hpp"

namespace quillmere_engine::history_table {

using quillmere_core::board::Color;
using quillmere_core::board::Move;

class HistoryTable {
public:
    // The largest bonus one update gives, and the damping divisor that
    // keeps every entry near plus or minus 16,383.
    static constexpr std::int32_t MAX_BONUS = 2047;
    static constexpr std::int32_t DAMPING = 16383;
    // The bonus grows by this much per ply of depth beyond the first.
    static constexpr std::int32_t BONUS_PER_PLY = 300;

    [[nodiscard]] std::int32_t get_quiet_history(Color c, Move move) const {
        return scores_[quillmere_core::board::color_index(c)][index_of(move)];
    }

    // After a cut-off by the quiet `best` at `depth`: best gains the bonus,
    // every quiet move tried before it loses it, each damped by its own size.
    void update_quiets(Color c, std::int32_t depth, Move best, std::span<const Move> tried);

    void clear() { scores_ = {}; }

    // BONUS_PER_PLY per ply beyond the first, at most MAX_BONUS; nothing at
    // depth 1 or less.
    [[nodiscard]] static constexpr std::int32_t bonus(std::int32_t depth) {
        if (depth <= 0) return 0;
        const std::int32_t raw = BONUS_PER_PLY * (depth - 1);
        return raw < MAX_BONUS ? raw : MAX_BONUS;
    }

private:
    // From-square plus 64 times to-square: the move's lowest 12 bits.
    [[nodiscard]] static constexpr unsigned index_of(Move move) { return move.value & 0xFFF; }

    std::array<std::array<std::int32_t, 4096>, 2> scores_{};
};

}  // namespace quillmere_engine::history_table

namespace quillmere_engine {
using history_table::HistoryTable;
}  // namespace quillmere_engine
