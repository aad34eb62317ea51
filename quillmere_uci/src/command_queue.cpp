/*
 * Hands commands from the reading thread to the handling thread and ties each one to the number of
 * stops read before it. One mutex guards the queue, the stop count and the closed flag, and is
 * also held while a search is started or aborted. push and close each wake a handler waiting in
 * pop.
 */
#include "command_queue.hpp"

#include <utility>

namespace quillmere_uci {

void CommandQueue::push(UCIMessage message) {
    {
        std::lock_guard lock(mutex_);
        items_.push_back(Item{std::move(message), stops_});
    }
    changed_.notify_one();
}

void CommandQueue::stop() {
    // Under the lock, so that no search is started between the count and
    // the stop without either seeing the other.
    std::lock_guard lock(mutex_);
    ++stops_;
    engine_.abort_search();
}

void CommandQueue::close() {
    {
        std::lock_guard lock(mutex_);
        ++stops_;
        closed_ = true;
        engine_.abort_search();
    }
    changed_.notify_one();
}

std::optional<CommandQueue::Item> CommandQueue::pop() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return closed_ || !items_.empty(); });
    if (items_.empty()) {
        return std::nullopt;
    }
    Item item = std::move(items_.front());
    items_.pop_front();
    return item;
}

bool CommandQueue::stopped_since(std::uint64_t stops_before) {
    std::lock_guard lock(mutex_);
    return stops_ != stops_before;
}

void CommandQueue::start_search(const quillmere_engine::Board& board, const quillmere_engine::SearchLimits& limits,
                                std::unique_ptr<quillmere_engine::SearchReporter> reporter,
                                std::uint64_t stops_before) {
    std::lock_guard lock(mutex_);
    engine_.start_search(board, limits, std::move(reporter));
    // With stops_before 2 and stops_ 3, a stop came after the go was queued; its abort ran before
    // this search existed, so it is repeated here.
    if (stops_ != stops_before) {
        engine_.abort_search();
    }
}

}  // namespace quillmere_uci
