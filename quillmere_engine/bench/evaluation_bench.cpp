/*
 * Measures the speed of the static evaluation on a fixed set of positions. The boards are parsed
 * before the timed loop starts, so only the evaluation calls count.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "board/board.hpp"
#include "evaluation/evaluation.hpp"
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
    const auto evaluations = static_cast<double>(state.iterations() * boards.size());
    state.SetItemsProcessed(static_cast<std::int64_t>(evaluations));
    // A rate divides the count by the elapsed time, and the inversion turns that into seconds per
    // evaluation: 50,000 evaluations in 0.05 s show as 1 µs.
    state.counters["per_eval"] = benchmark::Counter(evaluations, benchmark::Counter::kIsRate |
                                                                     benchmark::Counter::kInvert);
}
BENCHMARK(BM_EvaluateBenchPositions);

}  // namespace
