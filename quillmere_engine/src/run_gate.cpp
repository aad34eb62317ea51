#include "run_gate.hpp"

#include <algorithm>
#include <bit>
#include <initializer_list>
#include <thread>
#include <utility>

#include "util/usable_cores.hpp"

#if defined(__linux__)
#include <sched.h>
#include <unistd.h>
#endif

namespace quillmere_engine::run_gate {

namespace {

#if defined(__linux__)
// Lets the thread `thread` (0: the calling one) run only on these cores; if
// the system refuses, the thread runs where it did.
template <typename Cores>
void run_on(int thread, const Cores& cores) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const int core : cores) {
        CPU_SET(core, &set);
    }
    (void)sched_setaffinity(thread, sizeof set, &set);
}
#endif

}  // namespace

void RunGate::reset(std::size_t threads, std::size_t turns, bool first_kept) {
    const std::size_t slots = std::bit_ceil(std::max<std::size_t>(threads, 1));
    if (slots_.size() != slots) {
        slots_ = std::vector<Slot>(slots);
    }
    turns = std::max<std::size_t>(turns, 1);
    if (places_.size() != turns) {
        places_ = std::vector<PlaceState>(turns);
    }
    for (PlaceState& place : places_) {
        place.taken.store(false, std::memory_order_relaxed);
    }
    cores_.clear();
    mask_ = static_cast<std::uint32_t>(slots - 1);
    turns_ = static_cast<std::uint32_t>(turns);
    next_ticket_.store(first_kept ? 1 : 0, std::memory_order_relaxed);
    returned_.store(0, std::memory_order_relaxed);
    open_.store(false, std::memory_order_relaxed);
    // Each slot holds a ticket of the round before, which no thread waits for.
    for (std::uint32_t i = 0; i < slots; ++i) {
        slots_[i].admitted.store(i - static_cast<std::uint32_t>(slots), std::memory_order_relaxed);
        slots_[i].waiter_ticket.store(i - static_cast<std::uint32_t>(slots), std::memory_order_relaxed);
    }
}

std::size_t RunGate::reset_on_cores(std::size_t threads, bool first_kept) {
    std::vector<int> cores = quillmere_core::util::usable_core_numbers();
    reset(threads, cores.empty() ? quillmere_core::util::usable_cores() : cores.size(), first_kept);
    cores_ = std::move(cores);  // bound where the system gave the cores
    return turns_;
}

RunGate::Place RunGate::enter() {
    if (is_open()) {
        return NO_PLACE;
    }
    return enter_with(next_ticket_.fetch_add(1, std::memory_order_acq_rel));
}

RunGate::Place RunGate::enter_first() {
    if (is_open()) {
        return NO_PLACE;
    }
    return enter_with(0);
}

RunGate::Place RunGate::enter_with(std::uint32_t ticket) {
    Slot& slot = slots_[ticket & mask_];
#if defined(__linux__)
    if (bound()) {
        slot.waiter_id.store(static_cast<int>(gettid()), std::memory_order_relaxed);
        slot.waiter_ticket.store(ticket, std::memory_order_release);
    }
#endif
    while (true) {
        if (is_open()) {
            return NO_PLACE;
        }
        if (admitted(ticket)) {
            return take_place();
        }
        const std::uint32_t seen = slot.admitted.load(std::memory_order_acquire);
        if (seen == ticket) {
            // Set by open() rather than by a turn given back, perhaps.
            return is_open() ? NO_PLACE : take_place();
        }
        slot.admitted.wait(seen, std::memory_order_acquire);
    }
}

RunGate::Place RunGate::take_place() {
    // There is always a free place for a thread let in (as many places as
    // turns, and each is given up before its turn is given back), though
    // not always where the thread looks first while others come and go.
    Place first = 0;
#if defined(__linux__)
    if (bound()) {
        const auto here = std::find(cores_.begin(), cores_.end(), sched_getcpu());
        if (here != cores_.end()) {
            first = static_cast<Place>(here - cores_.begin());
        }
    }
#endif
    while (true) {
        for (Place i = 0; i < turns_; ++i) {
            const Place place = (first + i) % turns_;
            if (!places_[place].taken.exchange(true, std::memory_order_acq_rel)) {
#if defined(__linux__)
                if (bound()) {
                    run_on(0, std::initializer_list<int>{cores_[place]});
                }
#endif
                return place;
            }
        }
        std::this_thread::yield();
    }
}

void RunGate::leave(Place place) {
    if (place != NO_PLACE) {
        places_[place].taken.store(false, std::memory_order_release);
    }
    const std::uint32_t returned = returned_.fetch_add(1, std::memory_order_acq_rel) + 1;
    const std::uint32_t let_in = returned + turns_ - 1;
    Slot& slot = slots_[let_in & mask_];
#if defined(__linux__)
    // The thread let in wakes on the core given back.
    if (bound() && place != NO_PLACE && slot.waiter_ticket.load(std::memory_order_acquire) == let_in) {
        run_on(slot.waiter_id.load(std::memory_order_relaxed), std::initializer_list<int>{cores_[place]});
    }
#endif
    slot.admitted.store(let_in, std::memory_order_release);
    // A thread that was let in long ago and has not run since may still
    // sleep on the same slot: all are woken, each looks at its own ticket.
    slot.admitted.notify_all();
}

void RunGate::open() {
    if (open_.exchange(true, std::memory_order_acq_rel)) {
        return;
    }
    for (Slot& slot : slots_) {
        slot.admitted.fetch_add(1, std::memory_order_acq_rel);
        slot.admitted.notify_all();
    }
}

void RunGate::unbind() const {
#if defined(__linux__)
    if (bound()) {
        run_on(0, cores_);
    }
#endif
}

}  // namespace quillmere_engine::run_gate
