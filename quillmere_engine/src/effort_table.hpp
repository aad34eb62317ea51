#pragma once

// Nodes spent below each root move, over all iterations of one search.

#include <cstdint>

#include "board/move_repr.hpp"
#include "move_gen/move_list.hpp"

namespace quillmere_engine::effort_table {

using quillmere_core::board::Move;

class EffortTable {
public:
    // Adds nodes to the move's count; a new move starts at 0. A root has at
    // most as many moves as a move list holds, and a short list searched
    // from the front is as quick as hashing at that size.
    void log_effort(Move move, std::uint64_t nodes);

    // The move's share of `total_nodes`, from 0 to 1 (0 when nothing was
    // counted).
    [[nodiscard]] double get_effort(Move move, std::uint64_t total_nodes) const;

private:
    struct Entry {
        Move move;
        std::uint64_t nodes;
    };
    quillmere_core::util::FixedList<Entry, quillmere_core::move_gen::MoveList::capacity()> entries_;
};

}  // namespace quillmere_engine::effort_table

namespace quillmere_engine {
using effort_table::EffortTable;
}  // namespace quillmere_engine
