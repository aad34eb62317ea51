#pragma once

#include <string_view>

namespace quillmere_core::util {

// Writes one whole line plus "\n" to standard output as a single unit under
// the output lock, and flushes it. Safe to call from any thread.
void write_line(std::string_view line);

// The same for standard error.
void write_error_line(std::string_view line);

// Ends the process with `status` at once, even while other threads run:
// it waits for any line being written to be complete and lets no further
// line start, and runs no static destructor underneath a running thread.
[[noreturn]] void exit_between_lines(int status);

}  // namespace quillmere_core::util
