/*
 * Writes whole lines to the standard streams under one mutex, and ends the process under that same
 * mutex so that no line is cut short.
 */
#include "util/output.hpp"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace quillmere_core::util {

namespace {

// Shared by both streams, so lines stay whole even when both go to one terminal.
std::mutex output_mutex;

void write_locked(std::FILE* stream, std::string_view line) {
    std::lock_guard lock(output_mutex);
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

}  // namespace

void write_line(std::string_view line) { write_locked(stdout, line); }

void write_error_line(std::string_view line) { write_locked(stderr, line); }

void exit_between_lines(int status) {
    output_mutex.lock();  // held until the process is gone
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

}  // namespace quillmere_core::util
