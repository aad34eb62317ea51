#include "engine.hpp"

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "time_manager.hpp"
#include "util/fatal.hpp"
#include "util/prompt_wakeup.hpp"
#include "util/usable_cores.hpp"

namespace quillmere_engine {

namespace {

// Whether a finished search must still wait for `stop` before it reports:
// nothing but `stop` (or `ponderhit`) was to end it, and a mate it was asked
// to find is not proven.
bool waits_for_stop(const SearchLimits& limits, const SearchResult& result) {
    return limits.unlimited() && !limits.mate_proven(result.info.score);
}

// When a search with a think share may play its move at the earliest: that
// share of its soft time bound from now. None without a share, or without a
// time limit.
std::optional<TimeManager::Clock::time_point> earliest_move_time(const SearchLimits& limits) {
    if (limits.think_share <= 0.0 || std::holds_alternative<TimeLimit::Infinite>(limits.time_limit.value)) {
        return std::nullopt;
    }
    const auto now = TimeManager::Clock::now();
    const Duration wait = time_manager::duration::scale(TimeManager(limits).soft_bound(),
                                                        limits.think_share);
    if (wait >= TimeManager::Clock::time_point::max() - now) {
        return std::nullopt;
    }
    return now + std::chrono::duration_cast<TimeManager::Clock::duration>(wait);
}

// Whether the calling thread runs a main search: what it reports may call
// back into the engine (to stop the search, say), and then it answers
// itself, when it returns.
thread_local bool runs_main_search = false;

// The main search's reporter, which can be closed: once it is, nothing the
// main search reports while it winds down comes out, so nothing comes after
// the final record; and what came before it was published first.
class ClosableReporter final : public SearchReporter {
public:
    explicit ClosableReporter(SearchReporter& reporter) : reporter_(reporter) {}

    void receive_search_info(SearchInfo info) override {
        std::lock_guard lock(mutex_);
        if (open_) {
            reporter_.receive_search_info(std::move(info));
        }
    }
    void receive_search_infos(std::vector<SearchInfo> infos) override {
        std::lock_guard lock(mutex_);
        if (open_) {
            for (SearchInfo& info : infos) {
                reporter_.receive_search_info(std::move(info));
            }
        }
    }
    void receive_current_move(std::uint16_t depth, Move move, std::uint32_t number) override {
        std::lock_guard lock(mutex_);
        if (open_) {
            reporter_.receive_current_move(depth, move, number);
        }
    }
    void close() {
        std::lock_guard lock(mutex_);
        open_ = false;
    }
    // Closes it and hands the final result on.
    void search_complete(SearchResult result) override {
        close();
        reporter_.search_complete(std::move(result));
    }

private:
    SearchReporter& reporter_;
    std::mutex mutex_;
    bool open_ = true;
};

// A helper that finished a deeper iteration with a better score knows more
// than the main search's line.
search::LineResult best_line(search::LineResult main_line, std::span<const std::unique_ptr<Worker>> helpers) {
    for (const auto& helper : helpers) {
        const search::LineResult line = helper->completed.load();
        if (line.move && line.depth > main_line.depth && line.score > main_line.score) {
            main_line = line;
        }
    }
    return main_line;
}

// The line to answer with while the main search (on `main_worker`) runs:
// its standing line, or a helper's better one; while it has published no
// move yet, the deepest line a helper finished. None while no thread has a
// move.
std::optional<search::LineResult> published_line(const Worker& main_worker,
                                                 std::span<const std::unique_ptr<Worker>> helpers) {
    const search::LineResult standing = main_worker.standing.load();
    if (standing.move) {
        return best_line(standing, helpers);
    }
    std::optional<search::LineResult> deepest;
    for (const auto& helper : helpers) {
        const search::LineResult line = helper->completed.load();
        if (line.move && (!deepest || line.depth > deepest->depth ||
                          (line.depth == deepest->depth && line.score > deepest->score))) {
            deepest = line;
        }
    }
    return deepest;
}

}  // namespace

Engine::Engine() {
    workers_.push_back(std::make_unique<Worker>());
    try {
        search_thread_ = std::thread([this] { run_queue(); });
    } catch (const std::system_error& error) {
        quillmere_core::util::fatal(std::string("failed to spawn thread: ") + error.what());
    }
}

Engine::~Engine() {
    {
        std::lock_guard lock(mutex_);
        shutting_down_ = true;
        for (const auto& job : queue_) {
            job->signals.stop.store(true);
        }
    }
    changed_.notify_all();
    search_thread_.join();
}

void Engine::start_search(const Board& board, const SearchLimits& limits,
                          std::unique_ptr<SearchReporter> reporter) {
    auto job = std::make_unique<Job>();
    job->board = board;
    job->limits = limits;
    job->reporter = std::move(reporter);
    job->signals.pondering.store(limits.ponder);
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(job));
    }
    changed_.notify_all();
}

void Engine::abort_search() {
    {
        std::unique_lock lock(mutex_);
        for (const auto& job : queue_) {
            job->signals.stop.store(true);
        }
        // The running search's main thread may be waiting for a core behind
        // many helpers: this thread, which has one, answers for it.
        if (!queue_.empty()) {
            (void)answer_from_published(*queue_.front(), lock);
        }
    }
    changed_.notify_all();
}

void Engine::ponderhit() {
    {
        std::lock_guard lock(mutex_);
        const auto now = TimeManager::Clock::now().time_since_epoch().count();
        for (const auto& job : queue_) {
            if (job->signals.pondering.load()) {
                job->signals.ponderhit_at.store(now);
                job->signals.pondering.store(false, std::memory_order_release);
            }
        }
    }
    changed_.notify_all();
}

void Engine::wait_idle() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return queue_.empty(); });
}

void Engine::stop_unbounded_and_wait() {
    {
        std::lock_guard lock(mutex_);
        for (const auto& job : queue_) {
            if (job->limits.unlimited() || job->signals.pondering.load()) {
                job->signals.stop.store(true);
            }
        }
    }
    changed_.notify_all();
    wait_idle();
}

void Engine::run_queue() {
    quillmere_core::util::set_thread_name("search");
    // It answers for a search at `stop` and at the hard bound.
    quillmere_core::util::request_prompt_wakeups();
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [this] { return shutting_down_ || !queue_.empty(); });
        if (queue_.empty()) {
            return;
        }
        Job& job = *queue_.front();
        lock.unlock();
        play(job);
        lock.lock();
        queue_.pop_front();
        changed_.notify_all();
    }
}

struct Engine::Running {
    const SearchContext& main;
    std::span<const std::unique_ptr<Worker>> helpers;
    ClosableReporter& reporter;
    // The main search's result, helpers' lines included, when it has
    // returned and the answer waits (for `stop`, `ponderhit` or the earliest
    // move time).
    std::optional<SearchResult> returned;
};

bool Engine::answer_from_published(Job& job, std::unique_lock<std::mutex>& lock) {
    if (job.answered || job.running == nullptr) {
        return false;
    }
    Running& running = *job.running;
    std::optional<SearchResult> result = running.returned;
    // The main search answers itself when nothing is published yet (stopped
    // before the first move was searched, or a root without moves), or when
    // it is the caller.
    if (!result && (runs_main_search || !published_line(*workers_[0], running.helpers))) {
        return false;
    }
    job.answered = true;
    job.answering = true;
    job.signals.stop_helpers.store(true);
    lock.unlock();
    // Once `stop` or the hard bound has come, nothing else holds the answer
    // back (neither pondering, nor a search that waits for `stop`, nor the
    // earliest move time, which is before the hard bound). The line and the
    // counters are read once the main search can report no more: they are
    // then at least those of its last record.
    running.reporter.close();
    if (!result) {
        Board root = job.board;
        result = running.main.published_result_of(*published_line(*workers_[0], running.helpers), root);
    }
    running.reporter.search_complete(*std::move(result));
    if (job.signals.gate != nullptr) {
        job.signals.gate->open();
    }
    lock.lock();
    job.answering = false;
    changed_.notify_all();
    return true;
}

void Engine::play(Job& job) {
    const auto earliest_move = earliest_move_time(job.limits);
    if (searchers_.size() == 0) {
        // One thread: the main search runs here and answers when it returns.
        const SearchResult result = run_search(job.board, job.limits, *job.reporter, job.signals);
        std::unique_lock lock(mutex_);
        // A search that has run out of things to do before `stop` (a mate
        // proven in an infinite search, say) waits without using a core.
        changed_.wait(lock, [&] {
            return job.signals.stop.load() ||
                   !(job.signals.pondering.load() || waits_for_stop(job.limits, result));
        });
        if (earliest_move) {
            changed_.wait_until(lock, *earliest_move, [&] { return job.signals.stop.load(); });
        }
        lock.unlock();
        job.reporter->search_complete(result);
        return;
    }
    SearchSignals& signals = job.signals;
    SearchLimits limits = job.limits;
    // A root within the tables: only the moves that keep its best result
    // are searched, and the lines report that result.
    const std::optional<Score> root_tablebase_score = tablebase::rank_root_moves(job.board, limits);

    // The main search runs on the pool's first thread (on worker 0); the
    // helpers search the same root moves on the others, one line each, until
    // the main search is done or they reach its depth limit.
    const std::span<const std::unique_ptr<Worker>> helpers(workers_.begin() + 1, workers_.size() - 1);
    const nnue::Network* network = use_network_ ? &this->network() : nullptr;
    ClosableReporter reporter(*job.reporter);
    SearchContext main(*workers_[0], job.board, 0, limits, tt_, signals, helpers, network);
    if (root_tablebase_score) {
        main.root_tablebase_score = root_tablebase_score;
        main.worker.tb_hits = 1;
    }
    // The main search's hard bound, as its own clock has it (started just
    // after it).
    TimeManager clock(limits);
    // Whether nothing holds the answer back any more.
    const auto due = [&](const SearchResult& result) {
        return signals.stop.load() ||
               (!(signals.pondering.load() || waits_for_stop(job.limits, result)) &&
                (!earliest_move || TimeManager::Clock::now() >= *earliest_move));
    };

    // With more threads than cores, only as many search at once as there
    // are cores, in turns: the cores' queues then hold one searching thread
    // each, and a thread woken there (to read `stop`, say) gets a core at
    // once. The gate opens once the answer is out.
    if (searchers_.size() > quillmere_core::util::usable_cores()) {
        (void)gate_.reset_on_cores(searchers_.size(), true);
        signals.gate = &gate_;
    }

    // With many more threads than cores, a thread that has to be woken (or
    // has just spent its share of the processor) may wait long for a core
    // behind the searching threads. So the answer is written by whichever
    // running thread sees first that it is due: the one that raises `stop`,
    // the main search when it returns, or a helper that sees the hard bound
    // pass; from what the threads have published when the main search has
    // not returned. This thread writes it only when the answer waits for it
    // (`ponderhit`, the earliest move time), or when no other has.
    Running running{main, helpers, reporter, std::nullopt};
    {
        std::lock_guard lock(mutex_);
        job.running = &running;
    }
    searchers_.start([&, network, helper_limits = limits.for_helpers()](std::size_t i) {
        if (i == 0) {
            runs_main_search = true;
            SearchResult result = main.iterative_deepening_search(reporter);
            runs_main_search = false;
            signals.stop_helpers.store(true);
            // Made again with the helpers' lines and nodes as they stand. The
            // helpers are not waited for: one that waits for a core stops
            // when it next runs.
            result = main.result_of(best_line(main.final_line(), helpers));
            std::unique_lock lock(mutex_);
            if (!job.answered && due(result)) {
                job.answered = true;
                lock.unlock();
                reporter.search_complete(std::move(result));
                lock.lock();
            } else {
                running.returned = std::move(result);
            }
            lock.unlock();
            changed_.notify_all();
            if (signals.gate != nullptr) {
                signals.gate->open();
            }
            return;
        }
        SearchContext helper(*workers_[i], job.board, i, helper_limits, tt_, signals, {}, network);
        NullReporter silent;
        (void)helper.iterative_deepening_search(silent);
        const TimeManager::Clock::rep now = TimeManager::Clock::now().time_since_epoch().count();
        if (!signals.stop_helpers.load() &&
            (signals.stop.load() || now >= signals.deadline.load(std::memory_order_relaxed))) {
            std::unique_lock lock(mutex_);
            (void)answer_from_published(job, lock);
        }
    });

    std::unique_lock lock(mutex_);
    bool follows_ponder = limits.ponder;
    while (!job.answered) {
        if (running.returned) {
            // The answer waits for `stop`, `ponderhit` or the earliest move
            // time.
            if (due(*running.returned)) {
                (void)answer_from_published(job, lock);
                break;
            }
            if (earliest_move && !signals.pondering.load() && !waits_for_stop(job.limits, *running.returned)) {
                changed_.wait_until(lock, *earliest_move);
            } else {
                changed_.wait(lock);
            }
            continue;
        }
        if (follows_ponder && !signals.pondering.load(std::memory_order_acquire)) {
            follows_ponder = false;
            clock.restart(TimeManager::Clock::time_point(
                TimeManager::Clock::duration(signals.ponderhit_at.load(std::memory_order_relaxed))));
        }
        const auto deadline = follows_ponder ? TimeManager::Clock::time_point::max() : clock.deadline();
        if ((signals.stop.load() || TimeManager::Clock::now() >= deadline) && answer_from_published(job, lock)) {
            break;
        }
        if (signals.stop.load() || deadline == TimeManager::Clock::time_point::max() ||
            TimeManager::Clock::now() >= deadline) {
            changed_.wait(lock);
        } else {
            changed_.wait_until(lock, deadline);
        }
    }
    // An answer another thread is writing is made of what lives here.
    changed_.wait(lock, [&] { return !job.answering; });
    job.running = nullptr;
    lock.unlock();
    // The threads, stopped, finish their last nodes before the next search,
    // anything else that uses the tables, or the end of what they use here.
    searchers_.wait();
}

SearchResult Engine::run_search(const Board& board, SearchLimits limits, SearchReporter& reporter,
                                SearchSignals& signals) {
    const std::optional<Score> root_tablebase_score = tablebase::rank_root_moves(board, limits);
    const nnue::Network* network = use_network_ ? &this->network() : nullptr;
    SearchContext main(*workers_[0], board, 0, limits, tt_, signals, {}, network);
    if (root_tablebase_score) {
        main.root_tablebase_score = root_tablebase_score;
        main.worker.tb_hits = 1;
    }
    return main.iterative_deepening_search(reporter);
}

tablebase::LoadResult Engine::load_tablebases(std::string_view path) {
    stop_unbounded_and_wait();
    return tablebase::load(path);
}

void Engine::new_game() {
    abort_search();
    wait_idle();
    clear();
}

void Engine::clear_tables() {
    stop_unbounded_and_wait();
    clear();
}

void Engine::clear() {
    tt_.clear();
    for (const auto& worker : workers_) {
        worker->history.clear();
    }
}

std::optional<transposition_table::TableAllocationError> Engine::set_tt_size(std::size_t megabytes) {
    stop_unbounded_and_wait();
    return tt_.resize(megabytes);
}

void Engine::set_threads(std::size_t threads) {
    stop_unbounded_and_wait();
    // The main search's worker stays; the helpers start with empty tables.
    const std::size_t count = std::clamp<std::size_t>(threads, 1, MAX_THREADS);
    searchers_.resize(0);
    workers_.resize(1);
    while (workers_.size() < count) {
        workers_.push_back(std::make_unique<Worker>());
    }
    // With one thread the main search runs on the search thread.
    searchers_.resize(count == 1 ? 0 : count);
}

void Engine::set_use_network(bool on) {
    stop_unbounded_and_wait();
    use_network_ = on;
}

std::optional<std::string> Engine::load_network(const std::optional<std::string>& path) {
    stop_unbounded_and_wait();
    std::unique_ptr<const nnue::Network> loaded;
    if (path) {
        auto network = nnue::read_network_file(*path);
        if (!network) {
            return network.error();
        }
        loaded = std::make_unique<const nnue::Network>(std::move(network).value());
    }
    // The workers' accumulators were made for the network that goes.
    for (const auto& worker : workers_) {
        worker->accumulators.reset();
    }
    loaded_network_ = std::move(loaded);
    return std::nullopt;
}

std::optional<TranspositionEntry> Engine::get_tt_entry(const Board& board) {
    stop_unbounded_and_wait();
    return tt_.get(board.zobrist_hash);
}

std::vector<Move> Engine::get_pv(const Board& board) {
    stop_unbounded_and_wait();
    Board copy = board;
    return tt_.extract_pv(copy);
}

}  // namespace quillmere_engine
