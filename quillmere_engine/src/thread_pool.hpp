#pragma once

// The helper threads of a multi-threaded search. They are started when the
// thread count is set and parked between searches, so that a search at a
// short time control does not pay for starting threads. The pool only runs
// work: what a thread searches with is its worker's, which the engine owns.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quillmere_engine::thread_pool {

class ThreadPool {
public:
    // A job for one helper, given the helper's index (0 for the first).
    using Job = std::function<void(std::size_t)>;

    ThreadPool() = default;
    // Waits for a running job, then ends every thread.
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Ends the threads and starts `count` new ones. Only between jobs.
    void resize(std::size_t count);
    [[nodiscard]] std::size_t size() const { return threads_.size(); }

    // Starts the job on every helper and returns at once.
    void start(Job job);
    // Waits until every helper has finished the job started last.
    void wait();


private:
    // A helper's loop: waits for a job newer than `seen`, runs it, repeats.
    void run(std::size_t index, std::uint64_t seen);
    void stop_threads();

    std::mutex mutex_;
    std::condition_variable changed_;
    Job job_;
    std::uint64_t generation_ = 0;  // one more for every job started
    std::size_t busy_ = 0;           // helpers still working on the current job
    bool quitting_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace quillmere_engine::thread_pool

namespace quillmere_engine {
using thread_pool::ThreadPool;
}  // namespace quillmere_engine
