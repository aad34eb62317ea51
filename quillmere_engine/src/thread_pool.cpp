/*
 * Hands one job at a time to parked threads through two atomic counters. A new generation_ sends
 * each thread through run() once, and busy_ falling to zero lets wait() return. Stopping uses the
 * same wake-up with quitting_ set, so it comes after wait().
 */
#include "thread_pool.hpp"

#include <string>
#include <system_error>

#include "util/fatal.hpp"

namespace quillmere_engine::thread_pool {

ThreadPool::~ThreadPool() {
    wait();
    stop_threads();
}

void ThreadPool::stop_threads() {
    quitting_ = true;
    generation_.fetch_add(1, std::memory_order_release);
    generation_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
    threads_.clear();
    // Cleared once all are joined, or threads added by a later resize would quit at their first
    // job.
    quitting_ = false;
}

void ThreadPool::resize(std::size_t count) {
    wait();
    stop_threads();
    try {
        const std::uint32_t seen = generation_.load(std::memory_order_relaxed);
        for (std::size_t i = 0; i < count; ++i) {
            // A job started at once after this must not look already seen.
            threads_.emplace_back([this, i, seen] { run(i, seen); });
        }
    } catch (const std::system_error& error) {
        quillmere_core::util::fatal(std::string("failed to spawn thread: ") + error.what());
    }
}

void ThreadPool::start(Job job) {
    job_ = std::move(job);
    // Set before the generation changes: a quick thread would otherwise subtract from zero and
    // wrap the count.
    busy_.store(static_cast<std::uint32_t>(threads_.size()), std::memory_order_relaxed);
    generation_.fetch_add(1, std::memory_order_release);
    generation_.notify_all();
}

void ThreadPool::wait() {
    for (std::uint32_t busy = busy_.load(std::memory_order_acquire); busy != 0;
         busy = busy_.load(std::memory_order_acquire)) {
        busy_.wait(busy, std::memory_order_acquire);
    }
}

void ThreadPool::run(std::size_t index, std::uint32_t seen) {
    quillmere_core::util::set_thread_name("searcher");
    while (true) {
        // Returns at once if the generation has already moved past `seen`, so a job started before
        // this thread parks is not missed.
        generation_.wait(seen, std::memory_order_acquire);
        seen = generation_.load(std::memory_order_acquire);
        if (quitting_) {
            return;
        }
        job_(index);
        // fetch_sub gives the count before subtracting: three threads get 3, 2 and 1, and the last
        // notifies.
        if (busy_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            busy_.notify_all();
        }
    }
}

}  // namespace quillmere_engine::thread_pool
