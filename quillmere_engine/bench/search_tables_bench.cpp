/*
 * Times the tables a search uses at its nodes: probes and stores of the transposition table, and
 * move picking with history and killers. Each benchmark builds its own tables and inputs before
 * the timed loop, so no state passes from one to another. Fixed seeds give the two table
 * benchmarks the same hashes on each run.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "board/board.hpp"
#include "history_table.hpp"
#include "move_ordering/killer_table.hpp"
#include "move_ordering/move_picker.hpp"
#include "test_positions.hpp"
#include "transposition_table.hpp"

namespace {

using quillmere_core::board::ZobristHash;
using quillmere_engine::HistoryTable;
using quillmere_engine::Score;
using quillmere_engine::TranspositionEntry;
using quillmere_engine::TranspositionFlag;
using quillmere_engine::TranspositionTable;
using quillmere_engine::move_ordering::KillerTable;
using quillmere_engine::move_ordering::MovePicker;

// More hashes than the caches hold, so that probes go to memory as they do
// in a search.
std::vector<ZobristHash> random_hashes(std::uint64_t seed) {
    quillmere_test::TestRng rng(seed);
    std::vector<ZobristHash> hashes(1 << 20);
    for (auto& hash : hashes) {
        hash = ZobristHash(rng.next());
    }
    return hashes;
}

const TranspositionEntry ENTRY{Score(35), {}, 7, TranspositionFlag::Exact};

// Probes of the default 32 MB table, half of them for stored positions.
void BM_TranspositionProbe(benchmark::State& state) {
    TranspositionTable tt(32);
    const std::vector<ZobristHash> hashes = random_hashes(1);
    // Only the even slots are stored, so the timed loop, which walks the hashes in order,
    // alternates between stored and unstored ones.
    for (std::size_t i = 0; i < hashes.size(); i += 2) {
        tt.set(hashes[i], ENTRY);
    }
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tt.get(hashes[i]));
        // The mask wraps the index without a division and needs a power of two as the size: after
        // 1048575 comes 1048576 & 1048575 = 0.
        i = (i + 1) & (hashes.size() - 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TranspositionProbe);

void BM_TranspositionStore(benchmark::State& state) {
    TranspositionTable tt(32);
    const std::vector<ZobristHash> hashes = random_hashes(2);
    std::size_t i = 0;
    for (auto _ : state) {
        tt.set(hashes[i], ENTRY);
        i = (i + 1) & (hashes.size() - 1);
    }
    benchmark::DoNotOptimize(tt.occupancy());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TranspositionStore);

// Picking every move of a middlegame position (35 legal moves), with some
// history and a killer, as a node that never cuts off does.
void BM_PickAllMoves(benchmark::State& state) {
    const auto board = quillmere_test::parse_fen_or_die(quillmere_test::BENCH_FENS[0]);
    const auto legal = board.legal_moves();
    HistoryTable history;
    KillerTable killers;
    std::vector<quillmere_core::board::Move> quiets;
    for (const auto move : legal) {
        if (!move.is_capture()) quiets.push_back(move);
    }
    // Quiet moves are taken in pairs, the first as the move to update and the second as a list of
    // one. As i is even, the second argument runs through 2, 4, 6 and then 2 again. Testing i + 1
    // keeps the partner in range and also ends the loop at once for an empty list.
    for (std::size_t i = 0; i + 1 < quiets.size(); i += 2) {
        history.update_quiets(board.to_move, static_cast<std::int32_t>(2 + i % 6), quiets[i], {&quiets[i + 1], 1});
    }
    // Stored under 3, the same value that next_move gets below, and back() needs at least one
    // quiet move in the position.
    killers.store(3, quiets.back());
    std::int64_t picked = 0;
    for (auto _ : state) {
        // Each iteration picks from a new copy of the list, so the copying is part of the measured
        // time.
        auto moves = legal;
        MovePicker picker(moves, {});
        while (const auto move = picker.next_move(board, 3, killers, history)) {
            benchmark::DoNotOptimize(move);
            ++picked;
        }
    }
    // Items are the picked moves, not the iterations, so the reported rate is moves per second.
    state.SetItemsProcessed(picked);
}
BENCHMARK(BM_PickAllMoves);

}  // namespace
