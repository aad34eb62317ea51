/*
 * Moves each score toward plus or minus DAMPING, in smaller steps the closer it already is.
 */
#include "history_table.hpp"

namespace quillmere_engine::history_table {

void HistoryTable::update_quiets(Color c, std::int32_t depth, Move best, std::span<const Move> tried) {
    const std::int32_t b = bonus(depth);
    auto& scores = scores_[quillmere_core::board::color_index(c)];
    std::int32_t& h = scores[index_of(best)];
    // At depth 3, b is 600: 0 becomes 600, then 1179.
    h += b - h * b / DAMPING;
    for (const Move move : tried) {
        std::int32_t& t = scores[index_of(move)];
        t += -b - t * b / DAMPING;
    }
}

}  // namespace quillmere_engine::history_table
