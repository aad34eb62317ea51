#pragma once

// How many cores the process may run on: those of its affinity mask where
// the system has one (a process started under `taskset -c 2,3` has 2), the
// machine's otherwise.

#include <cstddef>

namespace quillmere_core::util {

// At least 1; asked of the system on every call (the mask can change while
// the process runs).
[[nodiscard]] std::size_t usable_cores();

}  // namespace quillmere_core::util
