#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "endgame_positions.hpp"
#include "tablebase.hpp"

namespace {

namespace tb = quillmere_engine::tablebase;

#ifdef QUILLMERE_SYZYGY_TEST_DIR
const std::string TABLES = QUILLMERE_SYZYGY_TEST_DIR;
#else
const std::string TABLES;
#endif

// Loads the 4-piece set (made by the test fixture syzygy_test_tables), or
// says why not.
bool load_tables(benchmark::State& state) {
    if (!tb::available() || TABLES.empty() || !std::filesystem::exists(TABLES)) {
        state.SkipWithError("no Syzygy test tables (run ctest -R syzygy_test_tables first)");
        return false;
    }
    return tb::load(TABLES).tables > 0;
}

// Loading the 4-piece set: the check of every file (each read in full for
// its checksum) and the first probe of every table.
void BM_TablebaseLoad(benchmark::State& state) {
    if (!load_tables(state)) return;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tb::load(TABLES).tables);
    }
}
BENCHMARK(BM_TablebaseLoad)->Unit(benchmark::kMillisecond);

// One WDL probe, over positions of several endgames (the tables in memory).
void BM_TablebaseProbeWdl(benchmark::State& state) {
    if (!load_tables(state)) return;
    std::vector<quillmere_core::board::Board> boards;
    for (const char* material : {"KRvKP", "KQvKR", "KPvKP", "KBNvK", "KRPvK", "KNvKP"}) {
        const auto some = quillmere_test::random_endgame_positions(material, 1000, boards.size() + 1);
        boards.insert(boards.end(), some.begin(), some.end());
    }
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tb::probe_wdl(boards[i]));
        if (++i == boards.size()) i = 0;
    }
}
BENCHMARK(BM_TablebaseProbeWdl);

// A root probe: every legal move ranked with the DTZ tables.
void BM_TablebaseProbeRoot(benchmark::State& state) {
    if (!load_tables(state)) return;
    const auto boards = quillmere_test::random_endgame_positions("KRPvK", 200, 7);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tb::probe_root(boards[i], true));
        if (++i == boards.size()) i = 0;
    }
}
BENCHMARK(BM_TablebaseProbeRoot);

}  // namespace
