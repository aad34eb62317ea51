/*
 * Measures evaluation speed in isolation and pawn cache behaviour inside full searches. Both
 * benchmarks parse the shared positions before their timed loop, so parsing never counts towards
 * the result. The first calls the evaluation directly on each board, while the second drives one
 * worker and one transposition table through a search per board and reads the cache's counters
 * once the loop has ended.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "board/board.hpp"
#include "evaluation/evaluation.hpp"
#include "evaluation/pawn_cache.hpp"
#include "search/search.hpp"
#include "search/worker.hpp"
#include "transposition_table.hpp"
#include "move_gen/lookups.hpp"
#include "test_positions.hpp"

namespace {

using quillmere_core::board::Board;

std::vector<Board> bench_boards() {
    std::vector<Board> boards;
    for (const auto fen : quillmere_test::BENCH_FENS) {
        boards.push_back(quillmere_test::parse_fen_or_die(fen));
    }
    return boards;
}

// One iteration evaluates all 50 benchmark positions; "per_eval" is the
// time of one evaluation.
void BM_EvaluateBenchPositions(benchmark::State& state) {
    const std::vector<Board> boards = bench_boards();
    for (auto _ : state) {
        for (const Board& board : boards) {
            benchmark::DoNotOptimize(quillmere_engine::evaluation::evaluate_for_white_ex(board));
        }
    }
    // Each iteration walks the whole list, so 1,000 iterations over 50 boards count as 50,000
    // evaluations.
    const auto evaluations = static_cast<double>(state.iterations() * boards.size());
    state.SetItemsProcessed(static_cast<std::int64_t>(evaluations));
    // The rate flag divides the count by the elapsed time and the invert flag flips the quotient:
    // 50,000 evaluations in 0.1 s become 2 microseconds each.
    state.counters["per_eval"] = benchmark::Counter(evaluations, benchmark::Counter::kIsRate |
                                                                     benchmark::Counter::kInvert);
}
BENCHMARK(BM_EvaluateBenchPositions);

// The benchmark positions searched to depth 7 on one thread with one pawn
// cache, as `bench` does: "hit_rate" is the share of the evaluations that
// found their pawn structure cached.
void BM_PawnCacheInSearch(benchmark::State& state) {
    const std::vector<Board> boards = bench_boards();
    const auto worker = std::make_unique<quillmere_engine::Worker>();
    quillmere_engine::TranspositionTable tt(32);
    const quillmere_engine::SearchLimits limits{quillmere_engine::TimeLimit{quillmere_engine::TimeLimit::Infinite{}},
                                                quillmere_engine::SearchLimits::NO_NODE_LIMIT, 7};
    for (auto _ : state) {
        // Cleared once per pass, not per board, so a position can hit pawn structures stored while
        // searching earlier ones.
        worker->pawn_cache.clear();
        for (const Board& start : boards) {
            tt.clear();
            worker->history.clear();
            quillmere_engine::SearchSignals signals;
            quillmere_engine::SearchContext search(*worker, start, 0, limits, tt, signals);
            quillmere_engine::NullReporter reporter;
            benchmark::DoNotOptimize(search.iterative_deepening_search(reporter));
        }
    }
    const quillmere_engine::evaluation::PawnCache& cache = worker->pawn_cache;
    state.counters["probes"] = static_cast<double>(cache.probes());
    // Converting before the division keeps the fraction: 3 hits in 4 probes give 0.75.
    state.counters["hit_rate"] = static_cast<double>(cache.hits()) / static_cast<double>(cache.probes());
}
BENCHMARK(BM_PawnCacheInSearch)->Unit(benchmark::kMillisecond);

}  // namespace
