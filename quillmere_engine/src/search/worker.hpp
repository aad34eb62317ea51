#pragma once

// One search thread's own record, kept from one search to the next: the
// board it searches, its move-ordering tables, its pawn cache, its table
// of lines and its counters. The engine keeps one per thread beside the transposition table,
// which every thread shares; a search (SearchContext) runs on one of them.

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

#include "board/board.hpp"
#include "evaluation/pawn_cache.hpp"
#include "history_table.hpp"
#include "move_ordering/killer_table.hpp"
#include "nnue/accumulator.hpp"
#include "search/line.hpp"

namespace quillmere_engine::search {

struct Worker {
    // The thread's copy of the root position, its working board.
    quillmere_core::board::Board board;
    // The quiet-move history, kept until a new game.
    HistoryTable history;
    // The pawn terms of the structures the thread has evaluated; they never
    // go stale, so the cache is kept across searches and games.
    evaluation::PawnCache pawn_cache;
    // The killers, empty at the start of each search.
    move_ordering::KillerTable killers;
    // The triangular table of principal variations: row p is the line from
    // the node at ply p, built from the row below it on a new best move.
    std::array<Line, constants::MAX_PV_PLY + 1> pv;
    // The network's accumulators along the line being searched, made for
    // the network of the last search that evaluated with one.
    std::optional<nnue::AccumulatorStack> accumulators;

    // This search's counters.
    std::uint64_t nodes = 0;
    std::uint64_t tb_hits = 0;
    // The last iteration the thread finished in this search (its line 1),
    // which the main search reads when it ends, while the thread may still be
    // winding down.
    SharedLine completed;
    // What the main search would answer if it were stopped now: another
    // thread can answer for it without waiting for it to get a core.
    SharedLine standing;

    // The counters as the main thread reads them, brought up to date at
    // every poll; on a cache line of their own, so that the main thread's
    // reads do not slow down this thread's writes.
    alignas(64) std::atomic<std::uint64_t> published_nodes{0};
    std::atomic<std::uint64_t> published_tb_hits{0};
    [[maybe_unused]] char published_padding[64 - 2 * sizeof(std::atomic<std::uint64_t>)];
};

}  // namespace quillmere_engine::search

namespace quillmere_engine {
using search::Worker;
}  // namespace quillmere_engine
