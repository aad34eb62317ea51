#pragma once

// The cores the process may run on: those of its affinity mask where the
// system has one (a process started under `taskset -c 2,3` has 2), the
// machine's otherwise.

#include <cstddef>
#include <vector>

namespace quillmere_core::util {

// The numbers of the cores of the affinity mask, rising; empty where the
// system has no mask to read. Asked of the system on every call (the mask
// can change while the process runs).
[[nodiscard]] std::vector<int> usable_core_numbers();

// How many: at least 1.
[[nodiscard]] std::size_t usable_cores();

}  // namespace quillmere_core::util
