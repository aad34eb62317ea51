#pragma once

#include <string_view>

namespace quillmere_core::util {

// Writes one whole line plus "\n" to standard output as a single unit under
// the output lock, and flushes it. Safe to call from any thread.
void write_line(std::string_view line);

// The same for standard error.
void write_error_line(std::string_view line);

}  // namespace quillmere_core::util
