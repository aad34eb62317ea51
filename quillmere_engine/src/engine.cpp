#include "engine.hpp"

#include <algorithm>
#include <string>
#include <system_error>

#include "time_manager.hpp"
#include "util/fatal.hpp"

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
        std::lock_guard lock(mutex_);
        for (const auto& job : queue_) {
            job->signals.stop.store(true);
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

void Engine::play(Job& job) {
    const auto earliest_move = earliest_move_time(job.limits);
    const SearchResult result = run_search(job.board, job.limits, *job.reporter, job.signals, helpers_.size());
    {
        // A search that has run out of things to do before `stop` (a mate
        // proven in an infinite search, say) waits without using a core.
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] {
            return job.signals.stop.load() ||
                   !(job.signals.pondering.load() || waits_for_stop(job.limits, result));
        });
        if (earliest_move) {
            changed_.wait_until(lock, *earliest_move, [&] { return job.signals.stop.load(); });
        }
    }
    job.reporter->search_complete(result);
    // The helpers, stopped, finish their last nodes before the next search
    // or anything else that uses the tables.
    helpers_.wait();
}

SearchResult Engine::run_search(const Board& board, const SearchLimits& given_limits, SearchReporter& reporter,
                                SearchSignals& signals, std::size_t helper_count) {
    // A root within the tables: only the moves that keep its best result
    // are searched, and the lines report that result.
    SearchLimits limits = given_limits;
    const std::optional<Score> root_tablebase_score = tablebase::rank_root_moves(board, limits);

    // The helpers search the same root moves, one line each, until the main
    // search is done or they reach its depth limit.
    const std::span<const std::unique_ptr<Worker>> helpers(workers_.begin() + 1, helper_count);
    const nnue::Network* network = use_network_ ? &this->network() : nullptr;
    SearchContext main(*workers_[0], board, 0, limits, tt_, signals, helpers, network);
    if (root_tablebase_score) {
        main.root_tablebase_score = root_tablebase_score;
        main.worker.tb_hits = 1;
    }
    if (helper_count > 0) {
        helpers_.start([&, network, helper_limits = limits.for_helpers()](std::size_t i) {
            SearchContext helper(*workers_[i + 1], board, i + 1, helper_limits, tt_, signals, {}, network);
            NullReporter silent;
            (void)helper.iterative_deepening_search(silent);
        });
    }
    SearchResult result = main.iterative_deepening_search(reporter);
    signals.stop_helpers.store(true);
    if (helper_count == 0) {
        return result;
    }

    // A helper that finished a deeper iteration with a better score knows
    // more than the main search. The helpers are not waited for: one that
    // waits for a core (there may be many more threads than cores) stops
    // when it next runs, and the search's caller waits for the pool before
    // anything else uses the tables or the board.
    search::LineResult best = main.final_line();
    for (const auto& helper : helpers) {
        const search::LineResult line = helper->completed.load();
        if (line.move && line.depth > best.depth && line.score > best.score) {
            best = line;
        }
    }
    // Made again with the helpers' nodes as they stand.
    return main.result_of(best);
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
    helpers_.resize(0);
    workers_.resize(1);
    while (workers_.size() < count) {
        workers_.push_back(std::make_unique<Worker>());
    }
    helpers_.resize(count - 1);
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
