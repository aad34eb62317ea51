#include "util/prompt_wakeup.hpp"

#if defined(__linux__)
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#endif

namespace quillmere_core::util {

#if defined(__linux__) && defined(SYS_sched_getattr) && defined(SYS_sched_setattr)

namespace {

// The kernel's scheduling attributes of a thread (sched_setattr(2)).
struct SchedulingAttributes {
    std::uint32_t size;
    std::uint32_t policy;
    std::uint64_t flags;
    std::int32_t nice;
    std::uint32_t priority;
    // For the fair policies, the time slice asked for in nanoseconds (0: the
    // system's own); the kernel keeps it between 0.1 ms and 100 ms.
    std::uint64_t runtime;
    std::uint64_t deadline;
    std::uint64_t period;
    std::uint32_t utilisation_min;
    std::uint32_t utilisation_max;
};

constexpr std::uint64_t PROMPT_SLICE_NANOSECONDS = 100'000;

}  // namespace

void request_prompt_wakeups() {
    SchedulingAttributes attributes{};
    if (syscall(SYS_sched_getattr, 0, &attributes, sizeof attributes, 0) != 0) {
        return;
    }
    // Only the ordinary policies take a slice; the nice value stays.
    if (attributes.policy != SCHED_OTHER && attributes.policy != SCHED_BATCH) {
        return;
    }
    attributes.size = sizeof attributes;
    attributes.flags = 0;
    attributes.runtime = PROMPT_SLICE_NANOSECONDS;
    (void)syscall(SYS_sched_setattr, 0, &attributes, 0);
}

#else

void request_prompt_wakeups() {}

#endif

}  // namespace quillmere_core::util
