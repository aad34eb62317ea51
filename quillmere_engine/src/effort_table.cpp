/*
 * Keeps one node count per move and turns it into a share of a total.
 */
#include "effort_table.hpp"

#include <cmath>

namespace quillmere_engine::effort_table {

void EffortTable::log_effort(Move move, std::uint64_t nodes) {
    for (Entry& entry : entries_) {
        if (entry.move == move) {
            entry.nodes += nodes;
            return;
        }
    }
    // Reached only when the scan found no entry, which keeps moves unique in the list.
    entries_.push(Entry{move, nodes});
}

double EffortTable::get_effort(Move move, std::uint64_t total_nodes) const {
    std::uint64_t nodes = 0;
    for (const Entry& entry : entries_) {
        if (entry.move == move) {
            nodes = entry.nodes;
        }
    }
    const double share = static_cast<double>(nodes) / static_cast<double>(total_nodes);
    // 0 / 0 gives NaN, which the comparison below would let through; a nonzero count over 0 gives
    // infinity and is capped at 1.
    if (std::isnan(share)) {
        return 0;
    }
    return share > 1 ? 1 : share;
}

}  // namespace quillmere_engine::effort_table
