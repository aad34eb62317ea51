#include <benchmark/benchmark.h>

#include <vector>

#include "board/board.hpp"
#include "nnue/accumulator.hpp"
#include "nnue/inference.hpp"
#include "nnue/network.hpp"
#include "test_positions.hpp"

namespace {

using quillmere_core::board::Board;
using quillmere_core::board::Move;
using namespace quillmere_engine::nnue;

// One accumulator update with the built-in network: a move's changes to
// both perspectives' accumulators, from the parent's. The moves are every
// legal move of a busy middlegame (quiet moves, captures, castling).
void BM_NnueUpdate(benchmark::State& state, Kernel kernel) {
    const Board board = quillmere_test::parse_fen_or_die(quillmere_test::KIWIPETE);
    const auto moves = board.legal_moves();
    AccumulatorStack stack(Network::embedded(), kernel);
    stack.reset(board);
    std::size_t next = 0;
    for (auto _ : state) {
        stack.push(moves[next]);
        benchmark::DoNotOptimize(stack.top(WHITE_VIEW));
        stack.pop();
        next = next + 1 == moves.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

// One evaluation with the built-in network: the output layer on
// accumulators already computed, over the benchmark positions.
void BM_NnueEvaluate(benchmark::State& state, Kernel kernel) {
    const Network& network = Network::embedded();
    std::vector<Board> boards;
    std::vector<AccumulatorStack> stacks;
    for (const auto fen : quillmere_test::BENCH_FENS) {
        boards.push_back(quillmere_test::parse_fen_or_die(fen));
    }
    stacks.reserve(boards.size());
    for (const Board& board : boards) {
        stacks.emplace_back(network, kernel).reset(board);
    }
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(stacks[next].evaluate(boards[next]));
        next = next + 1 == boards.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK_CAPTURE(BM_NnueUpdate, scalar, Kernel::Scalar);
BENCHMARK_CAPTURE(BM_NnueEvaluate, scalar, Kernel::Scalar);
#if defined(__AVX2__)
BENCHMARK_CAPTURE(BM_NnueUpdate, avx2, Kernel::Avx2);
BENCHMARK_CAPTURE(BM_NnueEvaluate, avx2, Kernel::Avx2);
#endif
#if defined(__AVX512BW__)
BENCHMARK_CAPTURE(BM_NnueUpdate, avx512, Kernel::Avx512);
BENCHMARK_CAPTURE(BM_NnueEvaluate, avx512, Kernel::Avx512);
#endif

}  // namespace
