#include "transposition_table.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <limits>
#include <system_error>
#include <thread>

#include "util/fatal.hpp"
#include "util/output.hpp"

namespace quillmere_engine::transposition_table {

namespace {

// The longest principal variation extract_pv follows.
constexpr std::size_t PV_LIMIT = 50;

// The memory the system says it can still hand out, in bytes; none where it
// does not say.
std::optional<std::uint64_t> available_memory() {
    std::ifstream meminfo("/proc/meminfo");
    constexpr std::string_view KEY = "MemAvailable:";
    for (std::string line; std::getline(meminfo, line);) {
        if (line.starts_with(KEY)) {
            std::istringstream value(line.substr(KEY.size()));
            std::uint64_t kilobytes = 0;
            if (value >> kilobytes) {
                return kilobytes * 1024;
            }
        }
    }
    return std::nullopt;
}

// The size of a huge page on x86-64.
constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;

// Below this a single thread clears faster than threads start.
constexpr std::size_t PARALLEL_CLEAR_BYTES = std::size_t{64} << 20;

// Writes zeros over the memory, split among one thread per core for a large
// block. Writing every page is what makes the system back it.
void zero_in_parallel(void* memory, std::size_t bytes) {
    const std::size_t threads = std::max(1u, std::thread::hardware_concurrency());
    if (bytes < PARALLEL_CLEAR_BYTES || threads == 1) {
        std::memset(memory, 0, bytes);
        return;
    }
    const std::size_t chunk = (bytes / threads + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
    std::vector<std::thread> workers;
    auto* const base = static_cast<unsigned char*>(memory);
    for (std::size_t start = 0; start < bytes; start += chunk) {
        const std::size_t length = std::min(chunk, bytes - start);
        try {
            workers.emplace_back([=] { std::memset(base + start, 0, length); });
        } catch (const std::system_error&) {
            std::memset(base + start, 0, length);  // no thread to spare: do it here
        }
    }
    for (auto& worker : workers) {
        worker.join();
    }
}

}  // namespace

void* TranspositionTable::allocate_zeroed(std::size_t count, std::size_t size) {
    const auto available = available_memory();
    if (available && count > *available / size) {
        return nullptr;
    }
    const std::size_t bytes = count * size;
    if (bytes < HUGE_PAGE) {
        return std::calloc(count, size);
    }
    // Whole huge pages, so that the system can back the table with them.
    void* memory = std::aligned_alloc(HUGE_PAGE, (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE);
    if (memory == nullptr) {
        return nullptr;
    }
    ::madvise(memory, bytes, MADV_HUGEPAGE);
    zero_in_parallel(memory, bytes);
    return memory;
}

std::string_view to_string(TranspositionFlag flag) {
    switch (flag) {
        case TranspositionFlag::Exact: return "Exact";
        case TranspositionFlag::Lowerbound: return "Lowerbound";
        case TranspositionFlag::Upperbound: return "Upperbound";
    }
    return "Exact";
}

std::string to_string(const TranspositionEntry& entry, bool chess960) {
    std::string text = "depth=" + std::to_string(entry.depth) + "\nscore=" + score::to_string(entry.score) + " ";
    text += to_string(entry.flag);
    text += "\nbest_move=";
    text += entry.best_move ? quillmere_core::board::to_string(entry.best_move.move().to_uci(chess960)) : "<none>";
    return text;
}

std::string TableAllocationError::text() const {
    return "Could not allocate a hash table of " + std::to_string(requested_megabytes) + " MB; keeping " +
           std::to_string(kept_megabytes) + " MB";
}

std::size_t TranspositionTable::slot_count(std::size_t megabytes) {
    if (megabytes > std::numeric_limits<std::uint64_t>::max() >> 20) {
        quillmere_core::util::fatal("overflow when determining TT size (size provided was likely too big)");
    }
    return megabytes * SLOTS_PER_MEGABYTE;
}

TranspositionTable::TranspositionTable(std::size_t megabytes, Allocator allocate) : allocate_(allocate) {
    if (resize(megabytes)) {
        quillmere_core::util::fatal("memory allocation of " + std::to_string(megabytes) +
                                    " MB for the hash table failed");
    }
}

void TranspositionTable::clear() {
    static_assert(GENERATIONS == 1u << 8, "the generation is one byte of the data word");
    // Once the count wraps around, slots from GENERATIONS clears ago would
    // read as current again.
    if (++generation_ == 0) {
        zero_in_parallel(slots_.get(), size_ * sizeof(TranspositionEntryInternal));
    }
    reset_fill_counts();
}

void TranspositionTable::reset_fill_counts() {
    for (FillCount& filled : filled_) {
        filled.count.store(0, std::memory_order_relaxed);
    }
}

std::uint64_t TranspositionTable::occupancy() const {
    std::uint64_t occupied = 0;
    for (const FillCount& filled : filled_) {
        occupied += filled.count.load(std::memory_order_relaxed);
    }
    return std::min<std::uint64_t>(occupied, size_) * 1000 / size_;
}

std::optional<TableAllocationError> TranspositionTable::resize(std::size_t megabytes) {
    const std::size_t count = slot_count(megabytes);
    // The allocator hands out zeroed memory whose every page is already
    // written, so the system backs the whole table now: a size the machine
    // cannot back is refused (or shows) here, never later in a game. The
    // old table is kept until the new one is ready.
    Slots fresh(count == 0 ? nullptr
                           : static_cast<TranspositionEntryInternal*>(
                                 allocate_(count, sizeof(TranspositionEntryInternal))));
    if (!fresh) {
        return TableAllocationError{megabytes, megabytes_};
    }
    slots_ = std::move(fresh);
    generation_ = 0;
    size_ = count;
    megabytes_ = megabytes;
    reset_fill_counts();
    return std::nullopt;
}

std::vector<Move> TranspositionTable::extract_pv(Board& board) const {
    std::vector<Move> pv;
    std::vector<ZobristHash> seen;
    while (true) {
        const auto entry = get(board.zobrist_hash);
        if (!entry) {
            break;
        }
        seen.push_back(board.zobrist_hash);
        if (!entry->best_move) {
            break;
        }
        // A 32-bit key can match a slot written by another position; its
        // move is then usually not legal here, and the line ends.
        if (!board.push_move_repr(entry->best_move.move())) {
            break;
        }
        pv.push_back(entry->best_move.move());
        if (std::find(seen.begin(), seen.end(), board.zobrist_hash) != seen.end()) {
            break;
        }
        if (pv.size() == PV_LIMIT) {
            quillmere_core::util::write_error_line("Reached PV limit, detected loop!");
            break;
        }
    }
    for (std::size_t i = 0; i < pv.size(); ++i) {
        board.pop_move();
    }
    return pv;
}

}  // namespace quillmere_engine::transposition_table
