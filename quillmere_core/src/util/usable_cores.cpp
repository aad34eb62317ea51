/*
 * Lists the set bits of the affinity mask and counts them, taking the machine's count when there
 * are none.
 */
#include "util/usable_cores.hpp"

#include <algorithm>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace quillmere_core::util {

std::vector<int> usable_core_numbers() {
    std::vector<int> cores;
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    // 0 means the calling thread; on failure the list stays empty.
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        for (int core = 0; core < CPU_SETSIZE; ++core) {
            if (CPU_ISSET(core, &set)) {
                cores.push_back(core);
            }
        }
    }
#endif
    return cores;
}

std::size_t usable_cores() {
    const std::size_t mask = usable_core_numbers().size();
    // hardware_concurrency() may return 0 when it cannot tell, hence the floor of 1.
    return mask > 0 ? mask : std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace quillmere_core::util
