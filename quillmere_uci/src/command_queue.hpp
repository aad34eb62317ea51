#pragma once

// The commands read but not yet handled. The command loop reads standard
// input on one thread, which acts on `stop` and `quit` at once and queues
// everything else for the thread that handles commands in order; so `stop`
// reaches a search even while a command waits for the engine's tables.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "engine.hpp"
#include "uci_message.hpp"

namespace quillmere_uci {

class CommandQueue {
public:
    // A command, and how many `stop`s had been read before it.
    struct Item {
        UCIMessage message;
        std::uint64_t stops_before;
    };

    explicit CommandQueue(quillmere_engine::Engine& engine) : engine_(engine) {}

    // The reader's side: a command to handle in order; a `stop`, which ends
    // every search started or queued so far; the end of the conversation
    // (`quit` or the end of input), which stops the searches too.
    void push(UCIMessage message);
    void stop();
    void close();

    // The handler's side: the next command, or none once the conversation
    // is over and every command before its end has been taken.
    [[nodiscard]] std::optional<Item> pop();

    // Starts the search of a `go` taken from the queue. A `stop` read after
    // that `go` but before the search started stops it at once.
    void start_search(const quillmere_engine::Board& board, const quillmere_engine::SearchLimits& limits,
                      std::unique_ptr<quillmere_engine::SearchReporter> reporter, std::uint64_t stops_before);

    // Whether a `stop` (or the end of the conversation) came after the
    // command that had seen `stops_before` of them.
    [[nodiscard]] bool stopped_since(std::uint64_t stops_before);

private:
    quillmere_engine::Engine& engine_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Item> items_;
    std::uint64_t stops_ = 0;
    bool closed_ = false;
};

}  // namespace quillmere_uci
