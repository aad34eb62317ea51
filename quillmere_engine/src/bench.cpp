/*
 * Searches a fixed list of positions one after another, to a depth limit only, and adds up the
 * nodes and search time. An unparsable position or an overflowing time total is fatal.
 */
#include "bench.hpp"

#include <algorithm>
#include <string>

#include "engine.hpp"
#include "util/fatal.hpp"

namespace quillmere_engine {

BenchResult Engine::bench(std::optional<std::uint32_t> depth) {
    // The cap is applied in 32 bits before narrowing, since a bare cast would turn a depth of
    // 70000 into 4464.
    const auto max_depth = static_cast<std::int16_t>(
        std::min<std::uint32_t>(depth.value_or(bench::DEFAULT_DEPTH), SearchLimits::NO_DEPTH_LIMIT));
    SearchLimits limits{TimeLimit{TimeLimit::Infinite{}}, SearchLimits::NO_NODE_LIMIT, max_depth};
    // The fingerprint is the search's alone, whatever tables are loaded.
    limits.tablebase.probe_limit = 0;
    BenchResult total;
    for (const std::string_view fen : bench::BENCH_POSITIONS) {
        new_game();
        auto parsed = Board::try_parse_fen(fen);
        if (!parsed) {
            quillmere_core::util::fatal("Invalid FEN: " + parsed.error().text());
        }
        Board board = std::move(parsed).value();
        SearchSignals unreachable_stop;
        NullReporter reporter;
        const SearchResult result = run_search(board, limits, reporter, unreachable_stop);
        total.nodes += result.info.nodes;
        // Compares with the room left instead of adding first, because the sum itself could
        // overflow.
        if (result.info.elapsed > Duration::max() - total.time) {
            quillmere_core::util::fatal("overflow when adding durations");
        }
        total.time += result.info.elapsed;
    }
    return total;
}

}  // namespace quillmere_engine
