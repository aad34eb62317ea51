#pragma once

// One search thread's state and its algorithms: the iterative-deepening
// driver with aspiration windows and several principal variations, and the
// node search (negamax with its pruning, and quiescence). The threads of one
// search share the transposition table and the signals; everything else is
// each thread's own.

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "board/board.hpp"
#include "evaluation/evaluation.hpp"
#include "history_table.hpp"
#include "move_gen/move_list.hpp"
#include "move_ordering/killer_table.hpp"
#include "nnue/accumulator.hpp"
#include "run_gate.hpp"
#include "score.hpp"
#include "search_limits.hpp"
#include "search/line.hpp"
#include "search/worker.hpp"
#include "search_result.hpp"
#include "time_manager.hpp"
#include "transposition_table.hpp"
#include "util/fixed_list.hpp"

namespace quillmere_engine::search {

using quillmere_core::board::Board;
using quillmere_core::board::Move;
using quillmere_core::board::OptionalMove;
using quillmere_core::move_gen::MoveList;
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
// Late move pruning starts once more quiet moves than depth * depth / 2 + 3
// have failed.
inline constexpr std::int32_t LMP_BASE = 3;
inline constexpr std::int32_t LMP_DEPTH_SQUARED_DIVISOR = 2;
inline constexpr std::int16_t FUTILITY_MAX_DEPTH = 5;
inline constexpr std::int32_t FUTILITY_MARGIN_PER_PLY = 100;
inline constexpr std::int32_t FUTILITY_MARGIN_BASE = 100;
inline constexpr std::int16_t STOP_TEST_MIN_DEPTH = 2;
inline constexpr std::int32_t ASPIRATION_MIN_DEPTH = 5;
inline constexpr std::int32_t ASPIRATION_DELTA = 25;
// Node entries between two looks at the clock and the stop signal. At a few
// million nodes per second that is a look every few hundred microseconds:
// measured through the pipes on a machine busy on most of its cores, `stop`
// is answered in about 0.3 ms (at most 1.4 ms in 20 tries) and `go movetime
// 100` never runs past its bound.
inline constexpr std::uint32_t POLL_INTERVAL = 1024;
// With more threads than cores, how long a thread searches before it hands
// its turn on to a waiting one: a few of the system's time slices. A thread
// starts its turn on a core whose caches hold another's work, so short turns
// cost speed: at 4 threads on 3 cores, turns of 3 ms searched 9% fewer nodes
// per second than without turns, turns of 10 ms 3.5% (at 16 and 64 threads
// as many as without).
inline constexpr std::chrono::milliseconds GATE_TURN{10};
// After this long the root announces each move it starts, so that a GUI
// sees the engine working through a long iteration.
inline constexpr std::chrono::milliseconds CURRMOVE_AFTER{3000};
// A tablebase result is stored this much deeper than the node it was probed
// at: it holds at any depth, and deeper entries are the ones kept.
inline constexpr std::int16_t TABLEBASE_DEPTH_BONUS = 6;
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

// What the command loop and the main thread tell a running search.
struct SearchSignals {
    // Stop now and report: `stop`, a new game, a table command.
    std::atomic<bool> stop{false};
    // The main thread has finished; the helpers stop.
    std::atomic<bool> stop_helpers{false};
    // A `go ponder` that has not seen `ponderhit` yet: no time limit holds.
    std::atomic<bool> pondering{false};
    // When `ponderhit` came, in the clock's ticks; written before
    // `pondering` is cleared.
    std::atomic<TimeManager::Clock::rep> ponderhit_at{0};
    // The nodes of every thread as of their last polls, and the moment the
    // main search's time runs out (in the clock's ticks; none while it
    // ponders): a helper stops by itself at the node limit, at that moment
    // or at `stop`, so that with more threads than cores the main search
    // need not wait for a core to tell every helper.
    std::atomic<std::uint64_t> nodes{0};
    std::atomic<TimeManager::Clock::rep> deadline{TimeManager::Clock::time_point::max().time_since_epoch().count()};
    // With more threads than cores, the threads search in turns through
    // this gate (none otherwise); it opens once the search stops.
    RunGate* gate = nullptr;
};

// The moves the root searches and the nodes spent below each of them (the
// share of the best move tells the time manager how settled the search is).
struct RootMove {
    Move move;
    std::uint64_t nodes = 0;
};

// One thread's search of one root: the main search (thread 0), which owns
// the clock, the output and the lines of MultiPV, or a helper beside it.
class SearchContext {
public:
    // A search of `root` on `worker` (which it copies the root into and
    // searches on) as thread `thread` of the search; the main search counts
    // `helpers` in its totals. Starts the time manager's clock.
    // It evaluates with `network` when one is given (on the worker's
    // accumulators), with the hand-written evaluation otherwise.
    SearchContext(Worker& worker, const Board& root, std::size_t thread, const SearchLimits& limits,
                  TranspositionTable& tt, SearchSignals& signals, std::span<const std::unique_ptr<Worker>> helpers = {},
                  const nnue::Network* network = nullptr);

    // Searches depth 1, 2, ... until a limit or the soft bound says stop
    // (a helper starts a ply deeper on every other thread and reports
    // nothing). The main search reports each finished iteration and returns
    // the result; a helper leaves its last finished line in its worker.
    SearchResult iterative_deepening_search(SearchReporter& reporter);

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

    // The node limit's test, made after each move at depth 2 or more; once
    // true it stays true.
    [[nodiscard]] bool should_exit_search();

    // The reduction of a late quiet move, given ln(depth).
    [[nodiscard]] static std::int16_t calculate_late_move_reduction(double ln_depth, std::int16_t depth,
                                                                    std::uint32_t move_number, bool in_check);

    // The nodes of this thread and of its helpers.
    [[nodiscard]] std::uint64_t total_nodes() const;
    // The tablebase hits of this thread and of its helpers.
    [[nodiscard]] std::uint64_t total_tb_hits() const;
    // The line the main thread's result was made of.
    [[nodiscard]] const LineResult& final_line() const { return final_line_; }
    // The final result of the search for that line: its info record with the
    // counters as they stand, its move and the expected reply.
    [[nodiscard]] SearchResult result_of(const LineResult& line);
    // The same, made by another thread while the main search still runs:
    // on `scratch`, a copy of the root, and with the counters every thread
    // has published. It reads only what the search does not change.
    [[nodiscard]] SearchResult published_result_of(const LineResult& line, Board& scratch) const;

    Worker& worker;
    TimeManager time_manager;
    Board& board;
    TranspositionTable& tt;
    HistoryTable& history;
    evaluation::PawnCache& pawn_cache;
    KillerTable& killers;
    SearchSignals& signals;
    // The root position's value from the tables when the root moves were
    // ranked by them; the lines report it instead of any score that is not
    // a mate.
    std::optional<Score> root_tablebase_score;
    std::uint16_t depth = 0;
    std::uint16_t seldepth = 0;
    OptionalMove best_root_move;
    bool aborted = false;

    // The static evaluation of the board, from the side to move's point of
    // view: the network's when the search has one.
    [[nodiscard]] Score static_evaluation() {
        return accumulators_ ? Score(accumulators_->evaluate(board)) : evaluation::evaluate(board, pawn_cache);
    }

private:
    // The moves the node search makes and takes back; the network's
    // accumulators follow them.
    void make_move(Move move) {
        board.push_move_unchecked(move);
        if (accumulators_) accumulators_->push(move);
    }
    void make_null_move() {
        board.push_null_move();
        if (accumulators_) accumulators_->push_null();
    }
    void unmake_move() {
        board.pop_move();
        if (accumulators_) accumulators_->pop();
    }

    // Whether this is the main search: it alone looks at the clock and the
    // stop signal, reports, and finds several lines.
    [[nodiscard]] bool is_main() const { return thread_ == 0; }
    // The root's moves once the search moves and the lines already found
    // this iteration are taken out (generation order is kept).
    void restrict_root(MoveList& moves) const;
    // Counts a node entry; every POLL_INTERVAL entries looks at the clock
    // and the signals. True once the search must stop.
    [[nodiscard]] bool poll();
    // At a poll with a turn of the gate: once the turn has lasted long
    // enough, hands it on to the thread waiting longest and waits for the
    // next.
    void take_turns();
    // Brings the counters the main thread reads up to date.
    void publish_counters();
    // After `ponderhit` the clock counts from that moment.
    void follow_ponderhit();
    // Tells the helpers when the main search's time runs out.
    void publish_deadline();
    // Whether no further iteration should start after one of `depth`.
    [[nodiscard]] bool check_soft_bound(std::int32_t depth);
    // The progress record of one line, with the counters as they stand.
    [[nodiscard]] SearchInfo info_of(const LineResult& line, std::optional<std::uint32_t> multipv);
    // The progress record and the result of a line with these counters, on
    // that board (the root, which the line is played on and taken back).
    [[nodiscard]] SearchInfo info_on(Board& root, const LineResult& line, std::optional<std::uint32_t> multipv,
                                     std::uint64_t nodes, std::uint64_t tb_hits) const;
    [[nodiscard]] SearchResult result_on(Board& root, const LineResult& line, std::uint64_t nodes,
                                         std::uint64_t tb_hits) const;
    // The line the main search answers with when it is stopped now.
    [[nodiscard]] LineResult standing_line() const;
    // The main search leaves its standing line in its worker (the engine
    // reads it there); called on every change of it.
    void publish_standing() {
        if (is_main()) {
            worker.standing.store(standing_line());
        }
    }
    // The root keeps the nodes spent below each move.
    void log_root_effort(Move move, std::uint64_t spent);
    [[nodiscard]] double root_effort(Move move) const;

    SearchLimits limits_;
    std::size_t thread_;  // 0 for the main search; also the table's writer number
    std::span<const std::unique_ptr<Worker>> helpers_;
    SearchReporter* reporter_ = nullptr;  // the main thread's, for currmove lines
    TimeManager::Clock::time_point start_;
    std::uint32_t poll_countdown_ = constants::POLL_INTERVAL;
    std::uint64_t nodes_at_last_poll_ = 0;
    bool follows_ponder_ = false;
    // The gate's place the thread holds while it runs its turn, if any.
    RunGate::Place place_ = RunGate::NO_PLACE;
    TimeManager::Clock::time_point turn_began_;

    // The root: its moves, the lines of the iteration under way, which line
    // is being searched.
    quillmere_core::util::FixedList<RootMove, MoveList::capacity()> root_moves_;
    std::vector<LineResult> lines_;
    std::size_t pv_index_ = 0;
    std::uint32_t multipv_ = 1;

    // The tablebase probes of the node search: the most pieces a probed
    // position has (0: nothing is probed), the depth it needs left, and
    // whether the 50-move rule turns cursed wins into draws.
    std::uint32_t tb_pieces_ = 0;
    std::int16_t tb_probe_depth_ = 1;
    bool tb_rule50_ = true;

    // The best move found so far in an iteration, with its score, bound and
    // line.
    Score root_score_;
    ScoreBound root_bound_ = ScoreBound::Exact;
    Line root_line_;

    // Line 1 of the last finished iteration while the search runs; the
    // line the result was made of once it has returned.
    LineResult final_line_;

    // The worker's accumulators when the search evaluates with a network.
    nnue::AccumulatorStack* accumulators_ = nullptr;
};

}  // namespace quillmere_engine::search

namespace quillmere_engine {
using search::SearchContext;
using search::SearchSignals;
}  // namespace quillmere_engine
