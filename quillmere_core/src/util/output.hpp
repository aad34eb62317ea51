#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillmere_core::util {

// Writes one whole line plus "\n" to standard output as a single unit under
// the output lock, and flushes it. Safe to call from any thread.
void write_line(std::string_view line);

// The same for standard error.
void write_error_line(std::string_view line);

// The conversation log: while a file is set, every line written to
// standard output (marked "<< ") or standard error ("!! "), and every line
// given to log_input_line (">> "), is appended to it and flushed. A line of
// several lines gets the mark on each. Setting a file closes the one
// before; the empty path only closes it. Returns the error text when the
// file cannot be opened for appending (there is no log then).
[[nodiscard]] std::optional<std::string> set_conversation_log(const std::string& path);
void log_input_line(std::string_view line);

// Ends the process with `status` at once, even while other threads run:
// it waits for any line being written to be complete and lets no further
// line start, and runs no static destructor underneath a running thread.
[[noreturn]] void exit_between_lines(int status);

}  // namespace quillmere_core::util
