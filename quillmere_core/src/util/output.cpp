#include "util/output.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <atomic>
#include <mutex>

namespace quillmere_core::util {

namespace {

std::mutex output_mutex;
// The conversation log, or none; guarded by output_mutex.
std::FILE* conversation_log = nullptr;
// Whether there is one, read without the lock: a line read is logged only
// then, so that reading `stop` never waits for a line being written.
std::atomic<bool> logging{false};

// Appends each line of `text` with the mark in front; the lock is held.
void log_locked(std::string_view mark, std::string_view text) {
    if (conversation_log == nullptr) return;
    for (;;) {
        const std::size_t end = text.find('\n');
        std::fwrite(mark.data(), 1, mark.size(), conversation_log);
        std::fwrite(text.data(), 1, std::min(end, text.size()), conversation_log);
        std::fputc('\n', conversation_log);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    std::fflush(conversation_log);
}

void write_locked(std::FILE* stream, std::string_view line) {
    std::lock_guard lock(output_mutex);
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
    log_locked(stream == stdout ? "<< " : "!! ", line);
}

}  // namespace

void write_line(std::string_view line) { write_locked(stdout, line); }

void write_error_line(std::string_view line) { write_locked(stderr, line); }

std::optional<std::string> set_conversation_log(const std::string& path) {
    std::FILE* opened = nullptr;
    if (!path.empty()) {
        opened = std::fopen(path.c_str(), "a");
        if (opened == nullptr) {
            return "Could not open the debug log file " + path + ": " + std::strerror(errno);
        }
    }
    std::lock_guard lock(output_mutex);
    if (conversation_log != nullptr) std::fclose(conversation_log);
    conversation_log = opened;
    logging.store(opened != nullptr, std::memory_order_relaxed);
    return std::nullopt;
}

void log_input_line(std::string_view line) {
    if (!logging.load(std::memory_order_relaxed)) return;
    std::lock_guard lock(output_mutex);
    log_locked(">> ", line);
}

void exit_between_lines(int status) {
    output_mutex.lock();  // held until the process is gone
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

}  // namespace quillmere_core::util
