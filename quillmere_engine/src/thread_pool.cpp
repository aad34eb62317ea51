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
    {
        std::lock_guard lock(mutex_);
        quitting_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
    threads_.clear();
    quitting_ = false;
}

void ThreadPool::resize(std::size_t count) {
    wait();
    stop_threads();
    try {
        for (std::size_t i = 0; i < count; ++i) {
            // A job started at once after this must not look already seen.
            threads_.emplace_back([this, i, seen = generation_] { run(i, seen); });
        }
    } catch (const std::system_error& error) {
        quillmere_core::util::fatal(std::string("failed to spawn thread: ") + error.what());
    }
}

void ThreadPool::start(Job job) {
    {
        std::lock_guard lock(mutex_);
        job_ = std::move(job);
        busy_ = threads_.size();
        ++generation_;
    }
    changed_.notify_all();
}

void ThreadPool::wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return busy_ == 0; });
}

void ThreadPool::run(std::size_t index, std::uint64_t seen) {
    quillmere_core::util::set_thread_name("helper");
    while (true) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return quitting_ || generation_ != seen; });
            if (quitting_) {
                return;
            }
            seen = generation_;
            job = job_;
        }
        job(index);
        {
            std::lock_guard lock(mutex_);
            --busy_;
        }
        changed_.notify_all();
    }
}

}  // namespace quillmere_engine::thread_pool
