#include "transposition_table.hpp"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <limits>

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

}  // namespace

void* TranspositionTable::allocate_zeroed(std::size_t count, std::size_t size) {
    const auto available = available_memory();
    if (available && count > *available / size) {
        return nullptr;
    }
    return std::calloc(count, size);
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
        quillmere_core::util::fatal("memory allocation of " + std::to_string(megabytes) + " MB for the hash table failed");
    }
}

void TranspositionTable::clear() {
    std::memset(static_cast<void*>(slots_.get()), 0, size_ * sizeof(TranspositionEntryInternal));
    occupied_ = 0;
}

std::optional<TableAllocationError> TranspositionTable::resize(std::size_t megabytes) {
    const std::size_t count = slot_count(megabytes);
    // Zero-filled memory from the system is handed out untouched, so even a
    // large table costs one allocation, and a size the machine cannot back
    // is refused here rather than failing later, in the middle of a game.
    Slots fresh(count == 0 ? nullptr
                           : static_cast<TranspositionEntryInternal*>(allocate_(count, sizeof(TranspositionEntryInternal))));
    if (!fresh) {
        return TableAllocationError{megabytes, megabytes_};
    }
    slots_ = std::move(fresh);
    size_ = count;
    megabytes_ = megabytes;
    occupied_ = 0;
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
