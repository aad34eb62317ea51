#include "util/output.hpp"

#include <cstdio>
#include <mutex>

namespace quillmere_core::util {

namespace {

void write_locked(std::FILE* stream, std::string_view line) {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

}  // namespace

void write_line(std::string_view line) { write_locked(stdout, line); }

void write_error_line(std::string_view line) { write_locked(stderr, line); }

}  // namespace quillmere_core::util
