#pragma once

// The engine: the state that lives from one search to the next, the search
// thread, and the few inspection operations of the console commands. The
// command layer talks to the search only through this class; progress and
// the final move come back through the SearchReporter it hands in.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "board/board.hpp"
#include "evaluation/evaluation.hpp"
#include "history_table.hpp"
#include "search_limits.hpp"
#include "search_result.hpp"
#include "transposition_table.hpp"

namespace quillmere_engine {

using quillmere_core::board::Board;
using quillmere_core::board::Move;

// What survives from one search to the next.
struct Persistent {
    static constexpr std::size_t DEFAULT_TT_MEGABYTES = 32;

    TranspositionTable tt{DEFAULT_TT_MEGABYTES};
    HistoryTable history;
};

// The totals of a benchmark run.
struct BenchResult {
    std::uint64_t nodes = 0;
    Duration time{0};
};

class Engine {
public:
    Engine();
    // Stops every search still running, without waiting for any.
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Searches a copy of the board (its history included) on a thread of
    // its own and returns at once. A search started while another runs
    // waits for it to finish before it begins.
    void start_search(const Board& board, const SearchLimits& limits, std::unique_ptr<SearchReporter> reporter);

    // Raises the stop flag of every search that has started and not yet
    // finished; each reports its best move so far. Never blocks.
    void abort_search();

    // Stops the searches, waits for them, and empties both tables.
    void new_game();

    // A new empty table of that many megabytes (at least 1); when the memory
    // cannot be had, the old table stays and the error says so.
    [[nodiscard]] std::optional<transposition_table::TableAllocationError> set_tt_size(std::size_t megabytes);

    // The stored entry for the board's position, as stored.
    [[nodiscard]] std::optional<TranspositionEntry> get_tt_entry(const Board& board);

    // The principal variation stored for the board's position.
    [[nodiscard]] std::vector<Move> get_pv(const Board& board);

    // The static evaluation from White's point of view, and the phase.
    [[nodiscard]] static evaluation::EvalResult debug_eval(const Board& board) {
        return evaluation::evaluate_for_white_ex(board);
    }

    // Searches the built-in positions to `depth` (9 when none is given),
    // each from empty tables, and returns the total nodes and time.
    [[nodiscard]] BenchResult bench(std::optional<std::uint32_t> depth);

private:
    // One started search, shared with its thread.
    struct SearchState {
        std::atomic<bool> stop{false};
        std::atomic<bool> finished{false};
        bool unlimited = false;
    };
    // The state lock and what it guards. The lock is granted in the order
    // the command loop asked for it, so that a search queued by `go` runs
    // before anything asked for later: two searches print their moves in
    // the order of their `go`, and `ttentry` after `go` sees that search.
    class Shared {
    public:
        Persistent persistent;

        // A place in the queue, taken on the command loop's thread.
        [[nodiscard]] std::uint64_t take_ticket();
        // Holds the lock from the ticket's turn until destroyed.
        class Turn {
        public:
            Turn(Shared& shared, std::uint64_t ticket);
            ~Turn();
            Turn(const Turn&) = delete;
            Turn& operator=(const Turn&) = delete;

        private:
            Shared& shared_;
        };
        // Queues and waits at once: for the command loop's own operations.
        [[nodiscard]] Turn lock() { return Turn(*this, take_ticket()); }

    private:
        std::mutex mutex_;
        std::condition_variable turn_changed_;
        std::uint64_t next_ticket_ = 0;
        std::uint64_t serving_ = 0;
    };

    // The operations that wait for the state lock call this first: a search
    // that only `stop` can end is stopped, so that nothing waits forever.
    void stop_unlimited_searches();

    // The searches started and not known to be finished, oldest first.
    std::vector<std::shared_ptr<SearchState>> searches_;
    std::shared_ptr<Shared> persistent_;
};

}  // namespace quillmere_engine
