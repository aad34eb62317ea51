#pragma once

// Lets at most a given number of a search's threads run at once, in turns.
//
// With more search threads than the process has cores, every core's queue
// holds many runnable searching threads, and a thread that wakes there (the
// one reading the GUI's lines, at `stop`) may wait behind them for tens of
// milliseconds. Through the gate only as many threads search as there are
// cores; the others sleep. A running thread hands its turn on at its polls
// to the thread that has waited longest (first come, first served), so every
// thread gets its share and finishes its iterations. Once opened (the search
// is stopping) the gate lets every thread through at once and for good.
//
// Turns are numbered tickets: ticket t may run once t - turns + 1 turns have
// been given back. A waiting thread sleeps on a slot of its own (ticket
// modulo a power of two at least the thread count), which the thread giving
// the turn back sets to the ticket it lets in. Each turn is one of `turns`
// places, which a thread holds while it runs.
//
// With the places bound to cores (on Linux), a thread holding one runs on
// that core alone, and a thread giving its turn back hands its core to the
// next: the system would otherwise often wake the next thread on a core
// where another runs, and leave the one given back idle.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace quillmere_engine::run_gate {

class RunGate {
public:
    // Which place a thread holds, or none (the gate is open).
    using Place = std::uint32_t;
    static constexpr Place NO_PLACE = std::numeric_limits<Place>::max();

    RunGate() = default;
    RunGate(const RunGate&) = delete;
    RunGate& operator=(const RunGate&) = delete;

    // Makes the gate for a search of `threads` threads of which `turns`
    // (at least 1) run at once: closed, nobody inside. Only while no thread
    // uses it. With `first_kept`, the first turn is kept for the thread that
    // takes it with enter_first(), which must come.
    void reset(std::size_t threads, std::size_t turns, bool first_kept = false);
    // The same with one place for each core the process may run on, each
    // bound to its core where the system allows it. The number of places.
    std::size_t reset_on_cores(std::size_t threads, bool first_kept = false);

    // Waits for a turn. The place the thread holds (to give back with
    // leave()), or NO_PLACE when the gate is open.
    [[nodiscard]] Place enter();
    // Takes the first turn, kept for this thread however many came before
    // it: at once.
    [[nodiscard]] Place enter_first();
    // Gives a turn back: the thread waiting longest may run.
    void leave(Place place);
    // How many threads wait for a turn (or have been let in and not yet
    // seen it); handing on a turn is only worth it when one does.
    [[nodiscard]] std::uint32_t waiting() const {
        const auto waiting = static_cast<std::int32_t>(next_ticket_.load(std::memory_order_relaxed) -
                                                       returned_.load(std::memory_order_relaxed) - turns_);
        return waiting > 0 ? static_cast<std::uint32_t>(waiting) : 0;
    }
    // Lets every waiting thread and every later one through.
    void open();
    [[nodiscard]] bool is_open() const { return open_.load(std::memory_order_acquire); }
    // A thread that may have run on a place's core alone runs on every core
    // of the process again; once it has left the gate for the last time.
    void unbind() const;

private:
    // Waits for the turn of `ticket`.
    [[nodiscard]] Place enter_with(std::uint32_t ticket);
    // The ticket `ticket` may run.
    [[nodiscard]] bool admitted(std::uint32_t ticket) const {
        return static_cast<std::int32_t>(returned_.load(std::memory_order_acquire) + turns_ - 1 - ticket) >= 0;
    }
    // Takes a free place, that of the core the thread runs on when it can,
    // and moves the thread there.
    [[nodiscard]] Place take_place();
    // Whether the places are bound to cores.
    [[nodiscard]] bool bound() const { return !cores_.empty(); }

    struct alignas(64) Slot {
        // The last ticket let in through this slot (or, after open(), any
        // other value): a waiting thread sleeps until it changes.
        std::atomic<std::uint32_t> admitted{0};
        // The thread waiting here, when the places are bound to cores: its
        // ticket (written after its id), so that the thread letting it in
        // can move it to the core it gives back.
        std::atomic<std::uint32_t> waiter_ticket{0};
        std::atomic<int> waiter_id{0};
    };
    struct alignas(64) PlaceState {
        std::atomic<bool> taken{false};
    };

    std::vector<Slot> slots_;
    std::vector<PlaceState> places_;
    // The core of each place, when they are bound to cores (empty if not).
    std::vector<int> cores_;
    std::uint32_t mask_ = 0;
    std::uint32_t turns_ = 1;
    alignas(64) std::atomic<std::uint32_t> next_ticket_{0};
    alignas(64) std::atomic<std::uint32_t> returned_{0};
    std::atomic<bool> open_{false};
};

}  // namespace quillmere_engine::run_gate

namespace quillmere_engine {
using run_gate::RunGate;
}  // namespace quillmere_engine
