#pragma once

// The threads of a search: the main search's and its helpers'. They are
// started when the thread count is set and parked between searches, so that
// a search at a short time control does not pay for starting threads. The
// pool only runs work: what a thread searches with is its worker's, which
// the engine owns.
//
// Starting a job wakes every parked thread at once, and only the last thread
// to finish wakes the one waiting for them: with hundreds of threads on a
// few cores no thread waits for a lock or is woken by another's finishing.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace quillmere_engine::thread_pool {

class ThreadPool {
public:
    // A job for one thread, given the thread's index (0 for the first).
    using Job = std::function<void(std::size_t)>;

    ThreadPool() = default;
    // Waits for a running job, then ends every thread.
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Ends the threads and starts `count` new ones. Only between jobs.
    void resize(std::size_t count);
    [[nodiscard]] std::size_t size() const { return threads_.size(); }

    // Starts the job on every thread and returns at once. Only between
    // jobs: the one started before must have been waited for.
    void start(Job job);
    // Waits until every thread has finished the job started last.
    void wait();

private:
    // A thread's loop: waits for a job newer than `seen`, runs it, repeats.
    void run(std::size_t index, std::uint32_t seen);
    void stop_threads();

    Job job_;
    // One more for every job started (and once more to end the threads);
    // the threads wait for it to change. Written after the job and
    // `quitting_`, which its readers see through it.
    std::atomic<std::uint32_t> generation_{0};
    // The threads still working on the current job.
    std::atomic<std::uint32_t> busy_{0};
    bool quitting_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace quillmere_engine::thread_pool

namespace quillmere_engine {
using thread_pool::ThreadPool;
}  // namespace quillmere_engine
