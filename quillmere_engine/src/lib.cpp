/*
 * Runs each search on a detached thread and makes all work on the shared tables take turns by
 * numbered ticket. The calling thread draws the number, and the work waits until serving_ reaches
 * it. Search threads hold their own shared_ptr to the tables, which therefore outlive the Engine
 * while a search winds down. Stop and finished flags travel in a SearchState held by both sides.
 */
#include "lib.hpp"

#include <algorithm>
#include <string>
#include <system_error>
#include <thread>

#include "search/search.hpp"
#include "util/fatal.hpp"

namespace quillmere_engine {

std::uint64_t Engine::Shared::take_ticket() {
    std::lock_guard lock(mutex_);
    return next_ticket_++;
}

Engine::Shared::Turn::Turn(Shared& shared, std::uint64_t ticket) : shared_(shared) {
    std::unique_lock lock(shared_.mutex_);
    // The mutex is released when this constructor returns; what keeps others out afterwards is
    // serving_ staying at this ticket until the destructor advances it.
    shared_.turn_changed_.wait(lock, [&] { return shared_.serving_ == ticket; });
}

Engine::Shared::Turn::~Turn() {
    {
        std::lock_guard lock(shared_.mutex_);
        ++shared_.serving_;
    }
    // Waiters hold different tickets, so waking just one could pick a thread whose turn has not
    // come and leave the right one asleep.
    shared_.turn_changed_.notify_all();
}

Engine::Engine() : persistent_(std::make_shared<Shared>()) {}

Engine::~Engine() { abort_search(); }

void Engine::start_search(const Board& board, const SearchLimits& limits,
                          std::unique_ptr<SearchReporter> reporter) {
    std::erase_if(searches_, [](const auto& s) { return s->finished.load(); });
    auto state = std::make_shared<SearchState>();
    state->unlimited = limits.unlimited();
    searches_.push_back(state);

    // Drawn before the thread exists: two threads drawing their own could be served in the reverse
    // of their start order.
    const std::uint64_t ticket = persistent_->take_ticket();
    try {
        std::thread([board = board, limits, reporter = std::move(reporter), state, shared = persistent_,
                     ticket]() mutable {
            quillmere_core::util::set_thread_name("search");
            {
                // The lock is held for the whole search, its final report
                // included; the clock starts once it is held.
                const Shared::Turn turn(*shared, ticket);
                SearchContext context(board, limits, shared->persistent.tt, shared->persistent.history,
                                      state->stop);
                reporter->search_complete(context.iterative_deepening_search(*reporter));
            }
            state->finished.store(true);
        }).detach();
    } catch (const std::system_error& error) {
        quillmere_core::util::fatal(std::string("failed to spawn thread: ") + error.what());
    }
}

void Engine::abort_search() {
    for (const auto& search : searches_) {
        search->stop.store(true);
    }
}

void Engine::stop_unlimited_searches() {
    const bool waiting_forever = std::any_of(searches_.begin(), searches_.end(), [](const auto& s) {
        return s->unlimited && !s->finished.load() && !s->stop.load();
    });
    if (waiting_forever) {
        // This stops limited searches too; with no unlimited one pending, the caller waits until
        // the limited ones end by themselves.
        abort_search();
    }
}

void Engine::new_game() {
    // The flags must go up before the wait below, or an unlimited search would hold its turn
    // forever.
    abort_search();
    const auto turn = persistent_->lock();
    persistent_->persistent.tt.clear();
    persistent_->persistent.history.clear();
}

std::optional<transposition_table::TableAllocationError> Engine::set_tt_size(std::size_t megabytes) {
    stop_unlimited_searches();
    const auto turn = persistent_->lock();
    return persistent_->persistent.tt.resize(megabytes);
}

std::optional<TranspositionEntry> Engine::get_tt_entry(const Board& board) {
    stop_unlimited_searches();
    const auto turn = persistent_->lock();
    return persistent_->persistent.tt.get(board.zobrist_hash);
}

std::vector<Move> Engine::get_pv(const Board& board) {
    stop_unlimited_searches();
    const auto turn = persistent_->lock();
    Board copy = board;
    return persistent_->persistent.tt.extract_pv(copy);
}

}  // namespace quillmere_engine
