#pragma once

// One search: its context, the iterative-deepening driver with aspiration
// windows, and the node search (negamax with its pruning, and quiescence).

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>

#include "board/board.hpp"
#include "effort_table.hpp"
#include "history_table.hpp"
#include "move_ordering/killer_table.hpp"
#include "score.hpp"
#include "search_limits.hpp"
#include "search_result.hpp"
#include "time_manager.hpp"
#include "transposition_table.hpp"

namespace quillmere_engine::search {

using quillmere_core::board::Board;
using quillmere_core::board::Move;
using quillmere_core::board::OptionalMove;
using move_ordering::KillerTable;

// The three forms of the node search, fixed at compile time.
enum class NodeKind { Root, PV, NonPV };

// The tuned numbers of the node search, named once.
namespace constants {
inline constexpr std::uint32_t FIFTY_MOVE_PLIES = 100;
inline constexpr std::int16_t IIR_MIN_DEPTH = 4;
inline constexpr std::int16_t IIR_SHALLOW_BY = 4;
inline constexpr std::int16_t RFP_DEPTH_BELOW = 7;
inline constexpr std::int32_t RFP_MARGIN_PER_PLY = 80;
inline constexpr std::int16_t NMP_MIN_DEPTH = 4;
inline constexpr std::int16_t NMP_REDUCTION = 3;
inline constexpr std::int16_t LMR_MIN_DEPTH = 3;
inline constexpr std::uint32_t LMR_MIN_MOVE = 3;
inline constexpr double LMR_BASE = 0.77;
inline constexpr double LMR_DIVISOR = 2.36;
inline constexpr std::int16_t LMP_DEPTH_BELOW = 5;
inline constexpr std::int16_t FUTILITY_MAX_DEPTH = 5;
inline constexpr std::int32_t FUTILITY_MARGIN_PER_PLY = 100;
inline constexpr std::int32_t FUTILITY_MARGIN_BASE = 100;
inline constexpr std::int16_t STOP_TEST_MIN_DEPTH = 2;
inline constexpr std::int32_t ASPIRATION_MIN_DEPTH = 5;
inline constexpr std::int32_t ASPIRATION_DELTA = 25;
inline constexpr std::int32_t MAX_ITERATIONS = 256;
inline constexpr std::int32_t EFFORT_MIN_DEPTH = TimeManager::EFFORT_MIN_DEPTH;
}  // namespace constants

// The window of one iteration at depth 5 or more: 25 either side of the
// previous score, widened by a doubling step on each failure. A fail high
// also searches one ply shallower each time (never below depth 1); a fail
// low pulls beta to the middle and restores the full depth.
struct AspirationWindow {
    explicit AspirationWindow(Score previous);

    void fail_low();
    void fail_high();
    // The depth of the next search of an iteration of `iteration_depth`.
    [[nodiscard]] std::int16_t depth_for(std::int16_t iteration_depth) const;

    Score alpha;
    Score beta;
    Score delta;
    std::int16_t reduction = 0;
};

class SearchContext {
public:
    // Starts the time manager's clock.
    SearchContext(Board& board, const SearchLimits& limits, TranspositionTable& tt, HistoryTable& history,
                  const std::atomic<bool>& stop_flag);

    // Searches depth 1, 2, ... until a limit or the soft bound says stop,
    // reporting each finished iteration, and returns the result.
    [[nodiscard]] SearchResult iterative_deepening_search(SearchReporter& reporter);

    // One iteration: a window around the previous score, widened on failure.
    [[nodiscard]] Score aspiration_search(Score previous, std::int16_t depth);

    // The root node, and every other node by recursion.
    [[nodiscard]] Score negamax_root(std::int16_t depth, Score alpha, Score beta);
    template <NodeKind Kind>
    [[nodiscard]] Score negamax(std::int16_t depth, std::uint16_t ply, Score alpha, Score beta);

    // Reverse futility and null-move pruning of a non-PV node not in check;
    // a score means: return it.
    [[nodiscard]] std::optional<Score> forward_pruning(std::int16_t depth, std::uint16_t ply, Score eval,
                                                       Score beta);

    // Captures only, standing pat on the static evaluation.
    [[nodiscard]] Score quiescence(std::uint16_t ply, Score alpha, Score beta);

    // The killer and history updates after a cut-off by a quiet move.
    void update_beta_cutoff_heuristics(std::int16_t depth, std::uint16_t ply, Move move,
                                       std::span<const Move> quiets_tried);

    // The stop test of the node search; once true it stays true.
    [[nodiscard]] bool should_exit_search();
    // Whether no further iteration should start after one of `depth`.
    [[nodiscard]] bool check_soft_bound(std::int32_t depth);

    // The progress record of the search as it stands, with `score`.
    [[nodiscard]] SearchInfo get_search_info(Score score);

    // The reduction of a late quiet move, given ln(depth).
    [[nodiscard]] static std::int16_t calculate_late_move_reduction(double ln_depth, std::int16_t depth,
                                                                    std::uint32_t move_number, bool in_check);

    TimeManager time_manager;
    Board& board;
    TranspositionTable& tt;
    HistoryTable& history;
    EffortTable effort;
    std::uint64_t nodes = 0;
    std::uint64_t tt_hits = 0;
    std::uint16_t depth = 0;
    std::uint16_t seldepth = 0;
    KillerTable killers;
    OptionalMove best_root_move;
    bool aborted = false;
};

}  // namespace quillmere_engine::search

namespace quillmere_engine {
using search::SearchContext;
}  // namespace quillmere_engine
