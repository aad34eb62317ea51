#pragma once

// The engine: the state that lives from one search to the next, the
// searches' threads, and the few inspection operations of the console
// commands. The command layer talks to the search only through this class;
// progress and the final move come back through the SearchReporter it hands
// in.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "board/board.hpp"
#include "evaluation/evaluation.hpp"
#include "nnue/accumulator.hpp"
#include "nnue/network.hpp"
#include "run_gate.hpp"
#include "search/search.hpp"
#include "search/worker.hpp"
#include "search_limits.hpp"
#include "search_result.hpp"
#include "tablebase.hpp"
#include "thread_pool.hpp"
#include "transposition_table.hpp"

namespace quillmere_engine {

using quillmere_core::board::Board;
using quillmere_core::board::Move;

// The totals of a benchmark run.
struct BenchResult {
    std::uint64_t nodes = 0;
    Duration time{0};
};

class Engine {
public:
    static constexpr std::size_t MAX_THREADS = 1024;
    static constexpr std::size_t DEFAULT_TT_MEGABYTES = 32;

    Engine();
    // Stops every search and waits for it to report.
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Queues a search of a copy of the board (its history included) and
    // returns at once. The searches run one after the other, in the order
    // they were started; the engine's search thread plays each on the pool
    // and reports it.
    void start_search(const Board& board, const SearchLimits& limits, std::unique_ptr<SearchReporter> reporter);

    // Raises the stop signal of every search started and not yet finished,
    // queued ones included; each reports its best move so far. The running
    // one is answered at once on the calling thread, from what its threads
    // have published, when they have published a move. Never waits for a
    // search.
    void abort_search();

    // Every pondering search becomes the timed search of its clock, counted
    // from now. Never blocks.
    void ponderhit();

    // Waits until every search started has reported.
    void wait_idle();

    // Stops the searches, waits for them, and empties the tables: the
    // transposition table and the history tables of every thread.
    void new_game();

    // Empties the transposition table and every history table, waiting for
    // a search (or stopping one that only `stop` can end) first.
    void clear_tables();

    // A new empty table of that many megabytes (at least 1); when the memory
    // cannot be had, the old table stays and the error says so.
    [[nodiscard]] std::optional<transposition_table::TableAllocationError> set_tt_size(std::size_t megabytes);

    // Loads the Syzygy tables of the folders in `path` (separated by ':'),
    // replacing those loaded before (an empty path unloads them), waiting
    // for a search (or stopping one that only `stop` can end) first.
    tablebase::LoadResult load_tablebases(std::string_view path);

    // The number of threads the next search uses (1 to MAX_THREADS).
    void set_threads(std::size_t threads);

    // Whether searches evaluate with the network (or with the hand-written
    // evaluation, the default), waiting for a search (or stopping one that
    // only `stop` can end) first.
    void set_use_network(bool on);
    [[nodiscard]] bool uses_network() const { return use_network_; }

    // Loads the network file at `path` in place of the network in use; none
    // gives back the built-in network. When the file cannot be read or is
    // not a sound network file, the network in use stays and the error says
    // why. Waits for a search as set_use_network does.
    [[nodiscard]] std::optional<std::string> load_network(const std::optional<std::string>& path);

    // The network in use (the built-in one until a file is loaded).
    [[nodiscard]] const nnue::Network& network() const {
        return loaded_network_ ? *loaded_network_ : nnue::Network::embedded();
    }

    // The stored entry for the board's position, as stored.
    [[nodiscard]] std::optional<TranspositionEntry> get_tt_entry(const Board& board);

    // The principal variation stored for the board's position.
    [[nodiscard]] std::vector<Move> get_pv(const Board& board);

    // The static evaluation from White's point of view, and the phase.
    [[nodiscard]] static evaluation::EvalResult debug_eval(const Board& board) {
        return evaluation::evaluate_for_white_ex(board);
    }

    // The network's score of the board from White's point of view.
    [[nodiscard]] Score network_eval_for_white(const Board& board) const {
        const Score score(nnue::evaluate_position(network(), board));
        return board.to_move == quillmere_core::board::Color::White ? score : -score;
    }

    // Searches the built-in positions to `depth` (9 when none is given),
    // each from empty tables on one thread, and returns the total nodes and
    // time.
    [[nodiscard]] BenchResult bench(std::optional<std::uint32_t> depth);

private:
    // What a running search's answer is made of before its main search
    // returns (its search thread owns it).
    struct Running;

    // One started search.
    struct Job {
        Board board;
        SearchLimits limits;
        std::unique_ptr<SearchReporter> reporter;
        SearchSignals signals;
        // Guarded by mutex_: the running search, once its threads have
        // started; whether its answer is taken (by the thread that writes
        // it), and whether another thread is writing it now.
        Running* running = nullptr;
        bool answered = false;
        bool answering = false;
    };

    // The search thread: takes the queued searches in order and plays them.
    void run_queue();
    // Runs the search (on the pool, with more than one thread), waits for
    // `stop` when the search has no limit of its own, then reports the
    // result.
    void play(Job& job);
    // Answers the job from what its threads have published, once `stop` or
    // its hard bound has come, unless it is answered already or nothing is
    // published yet. Called with the lock on mutex_, which it releases while
    // it writes the answer. True when it answered.
    bool answer_from_published(Job& job, std::unique_lock<std::mutex>& lock);
    // The main search alone on the calling thread (with one thread, and the
    // benchmark's).
    [[nodiscard]] SearchResult run_search(const Board& board, SearchLimits limits, SearchReporter& reporter,
                                          SearchSignals& signals);
    // The operations that need the tables call this first: a search that
    // only `stop` can end is stopped, so that nothing waits forever; then it
    // waits until no search runs.
    void stop_unbounded_and_wait();
    // Empties the tables; no search runs.
    void clear();

    // What survives from one search to the next: the table every thread
    // shares, and one worker per thread (the main search's first).
    TranspositionTable tt_{DEFAULT_TT_MEGABYTES};
    std::vector<std::unique_ptr<Worker>> workers_;
    // With more than one thread, one per worker: the main search's on worker
    // 0, the helpers' on workers 1 and up. With one, none: the main search
    // runs on the search thread, as it always did.
    ThreadPool searchers_;
    // The turns of a search with more threads than cores (reset for each).
    RunGate gate_;

    // The network loaded from a file, if any, and whether searches use the
    // network in use.
    std::unique_ptr<const nnue::Network> loaded_network_;
    bool use_network_ = false;

    // The queue of searches (the front one runs) and the search thread.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<Job>> queue_;
    bool shutting_down_ = false;
    std::thread search_thread_;
};

}  // namespace quillmere_engine
