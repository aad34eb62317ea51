#pragma once

// The transposition table: for positions identified by their hash, the
// result of the last search of that position (score and bound, depth, best
// move). Always-replace, one 16-byte slot per index. Each slot carries the
// generation it was written in, and a slot of another generation reads as
// empty: clearing the table is starting a new generation, and only when the
// generation count wraps around are the slots really emptied.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/board.hpp"
#include "board/move_repr.hpp"
#include "board/zobrist.hpp"
#include "score.hpp"
#include "tablebase.hpp"

namespace quillmere_engine::transposition_table {

using quillmere_core::board::Board;
using quillmere_core::board::Move;
using quillmere_core::board::OptionalMove;
using quillmere_core::board::ZobristHash;

// The bound type of a stored score; 0 in a slot means the slot is empty.
enum class TranspositionFlag : std::uint8_t { Exact = 1, Lowerbound = 2, Upperbound = 3 };

// "Exact", "Lowerbound", "Upperbound".
[[nodiscard]] std::string_view to_string(TranspositionFlag flag);

// An entry as handed out. The score is in storage form: a mate score counts
// its plies from the stored position (score_to_tt / score_from_tt).
struct TranspositionEntry {
    Score score;
    OptionalMove best_move;
    std::int16_t depth = 0;
    TranspositionFlag flag = TranspositionFlag::Exact;

    friend bool operator==(const TranspositionEntry&, const TranspositionEntry&) = default;
};

// "depth=7\nscore=+0.35 Lowerbound\nbest_move=e2e4" (or "best_move=<none>");
// with `chess960` castling is written as the king taking its rook.
[[nodiscard]] std::string to_string(const TranspositionEntry& entry, bool chess960 = false);

// One slot as stored: two 64-bit words that the search threads read and
// write without a lock. The data word holds the move, the depth and the
// flag; the key word holds the score and the upper half of the hash mixed
// with the data word. A reader that meets one word of one write and one of
// another therefore sees a key that does not match, and takes the slot as
// empty instead of trusting data that belongs to another position.
struct TranspositionEntryInternal {
    std::uint64_t key_and_score;
    std::uint64_t data;  // move, then depth << 32, flag << 48 (0 = empty, else a TranspositionFlag), generation << 56
};
static_assert(sizeof(TranspositionEntryInternal) == 16);

// Scores of larger magnitude count plies from the root: mates and tablebase
// results. No evaluation comes near them.
inline constexpr Score DISTANCE_SCORES{tablebase::TABLEBASE_WIN.raw() - tablebase::MAX_TABLEBASE_PLY};
static_assert(DISTANCE_SCORES < Score::MATE_THRESHOLD);

// A mate score relative to the root becomes relative to the node at `ply`
// on the way into the table, and back on the way out; so does a tablebase
// win or loss, which counts its plies from the root in the same way just
// below the mates. Other scores pass unchanged.
[[nodiscard]] constexpr Score score_to_tt(Score score, std::int32_t ply) {
    if (score.raw() > DISTANCE_SCORES.raw()) return Score(score.raw() + ply);
    if (score.raw() < -DISTANCE_SCORES.raw()) return Score(score.raw() - ply);
    return score;
}
[[nodiscard]] constexpr Score score_from_tt(Score score, std::int32_t ply) {
    if (score.raw() > DISTANCE_SCORES.raw()) return Score(score.raw() - ply);
    if (score.raw() < -DISTANCE_SCORES.raw()) return Score(score.raw() + ply);
    return score;
}

// A table that could not be allocated; the old one is kept.
struct TableAllocationError {
    std::size_t requested_megabytes;
    std::size_t kept_megabytes;

    // "Could not allocate a hash table of N MB; keeping M MB".
    [[nodiscard]] std::string text() const;
};

class TranspositionTable {
public:
    static constexpr std::size_t SLOTS_PER_MEGABYTE = (std::size_t{1} << 20) / sizeof(TranspositionEntryInternal);

    // Where the slots come from: zero-filled memory for `count` slots, or
    // null when the machine cannot provide it. Replaceable so that tests can
    // make an allocation fail.
    using Allocator = void* (*)(std::size_t count, std::size_t size);

    // Zero-filled memory from the system, refused (null) when the system
    // reports less memory available than asked for. The system hands out
    // untouched pages lazily and may promise more than it has, so every page
    // is written here, by one thread per core: a table the machine cannot
    // back fails now rather than later in a game, and the first search does
    // not pay for the pages. Large tables ask for huge pages, which spare the
    // processor most address translations on a probe.
    static void* allocate_zeroed(std::size_t count, std::size_t size);

    // A table of `megabytes` MB (megabytes * 65,536 slots); a size the
    // machine cannot allocate stops the program, since there is no table to
    // fall back on.
    explicit TranspositionTable(std::size_t megabytes, Allocator allocate = allocate_zeroed);

    // The slot for the hash, if its key matches and it is not empty. No
    // mate-distance conversion.
    [[nodiscard]] std::optional<TranspositionEntry> get(ZobristHash hash) const {
        const TranspositionEntryInternal& slot = slots_[index_of(hash)];
        const std::uint64_t data = load(slot.data);
        const std::uint64_t key_and_score = load(slot.key_and_score);
        const auto flag = static_cast<std::uint8_t>(data >> FLAG_SHIFT);
        if (static_cast<std::uint32_t>(key_and_score >> 32) != (key_of(hash) ^ mix(data)) || flag == 0 ||
            static_cast<std::uint8_t>(data >> GENERATION_SHIFT) != generation_) {
            return std::nullopt;
        }
        return TranspositionEntry{Score(static_cast<std::int32_t>(static_cast<std::uint32_t>(key_and_score))),
                                  OptionalMove(static_cast<std::uint32_t>(data)),
                                  static_cast<std::int16_t>(static_cast<std::uint16_t>(data >> DEPTH_SHIFT)),
                                  static_cast<TranspositionFlag>(flag)};
    }

    // Writes the entry into the hash's slot, whatever was there. `writer`
    // is the writing thread's number: each thread counts the slots it fills
    // apart from the others, so that counting costs no shared cache line.
    void set(ZobristHash hash, const TranspositionEntry& entry, std::size_t writer = 0) {
        TranspositionEntryInternal& slot = slots_[index_of(hash)];
        if (!is_current(load(slot.data))) {
            // Two threads that fill one slot at the same moment may both
            // count it, and beyond WRITERS threads counts may be lost; the
            // figure is a gauge, and exact with one thread.
            std::atomic<std::uint64_t>& filled = filled_[writer % WRITERS].count;
            filled.store(filled.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        }
        const std::uint64_t data = std::uint64_t{entry.best_move.value} |
                                   std::uint64_t{static_cast<std::uint16_t>(entry.depth)} << DEPTH_SHIFT |
                                   std::uint64_t{static_cast<std::uint8_t>(entry.flag)} << FLAG_SHIFT |
                                   std::uint64_t{generation_} << GENERATION_SHIFT;
        const std::uint64_t key_and_score = std::uint64_t{key_of(hash) ^ mix(data)} << 32 |
                                            static_cast<std::uint32_t>(entry.score.raw());
        store(slot.data, data);
        store(slot.key_and_score, key_and_score);
    }

    // Starts loading the hash's slot into the cache, for a probe soon after.
    void prefetch(ZobristHash hash) const { __builtin_prefetch(&slots_[index_of(hash)]); }

    // Empties every slot by starting a new generation; every
    // GENERATIONS-th clear writes the whole table (a large one by one
    // thread per core). Only while no search uses the table.
    void clear();

    // The generations a slot can tell apart.
    static constexpr unsigned GENERATIONS = 256;

    // Replaces the table by an empty one of `megabytes` MB. When that much
    // memory cannot be had, the table is left exactly as it was and the
    // error says so.
    [[nodiscard]] std::optional<TableAllocationError> resize(std::size_t megabytes);

    // Slots written since the last clear, per mille of all slots.
    [[nodiscard]] std::uint64_t occupancy() const;

    // The principal variation from the board's position: the stored best
    // moves, each made only if it is legal there, until a slot is missing or
    // empty, a position repeats, or 50 moves are reached. The board is back
    // where it started when this returns.
    [[nodiscard]] std::vector<Move> extract_pv(Board& board) const;

    [[nodiscard]] std::size_t size() const { return size_; }
    [[nodiscard]] std::size_t megabytes() const { return megabytes_; }

    // The slot index of a hash: the lower 32 bits scaled to the table.
    [[nodiscard]] std::size_t index_of(ZobristHash hash) const {
        const auto low = static_cast<std::uint32_t>(hash.value);
        return static_cast<std::size_t>((static_cast<unsigned __int128>(low) * size_) >> 32);
    }
    [[nodiscard]] static std::uint32_t key_of(ZobristHash hash) {
        return static_cast<std::uint32_t>(hash.value >> 32);
    }

private:
    static constexpr unsigned DEPTH_SHIFT = 32;
    static constexpr unsigned FLAG_SHIFT = 48;
    static constexpr unsigned GENERATION_SHIFT = 56;

    // Whether a data word holds an entry of the current generation.
    [[nodiscard]] bool is_current(std::uint64_t data) const {
        return static_cast<std::uint8_t>(data >> FLAG_SHIFT) != 0 &&
               static_cast<std::uint8_t>(data >> GENERATION_SHIFT) == generation_;
    }

    // The 32 bits of the data word that are folded into the stored key.
    // Multiplying by an odd constant carries every bit of the word into the
    // upper half.
    [[nodiscard]] static constexpr std::uint32_t mix(std::uint64_t data) {
        return static_cast<std::uint32_t>((data * 0x9E3779B97F4A7C15ull) >> 32);
    }
    // A word of a slot, read or written as one unit while other threads
    // may use the same slot.
    [[nodiscard]] static std::uint64_t load(const std::uint64_t& word) {
        return std::atomic_ref<std::uint64_t>(const_cast<std::uint64_t&>(word)).load(std::memory_order_relaxed);
    }
    static void store(std::uint64_t& word, std::uint64_t value) {
        std::atomic_ref<std::uint64_t>(word).store(value, std::memory_order_relaxed);
    }

    // The slots filled since the last clear, counted per writing thread,
    // each count on a cache line of its own.
    static constexpr std::size_t WRITERS = 64;
    struct alignas(64) FillCount {
        std::atomic<std::uint64_t> count{0};
    };
    void reset_fill_counts();

    struct FreeSlots {
        void operator()(TranspositionEntryInternal* slots) const { std::free(slots); }
    };
    using Slots = std::unique_ptr<TranspositionEntryInternal[], FreeSlots>;

    // The slot count of a table of `megabytes` MB; stops the program when
    // the byte count does not fit 64 bits.
    [[nodiscard]] static std::size_t slot_count(std::size_t megabytes);

    Slots slots_;
    std::size_t size_ = 0;
    std::size_t megabytes_ = 0;
    // Written only while no search runs: the searches read it freely.
    std::uint8_t generation_ = 0;
    std::array<FillCount, WRITERS> filled_;
    Allocator allocate_;
};

}  // namespace quillmere_engine::transposition_table

namespace quillmere_engine {
using transposition_table::TranspositionEntry;
using transposition_table::TranspositionFlag;
using transposition_table::TranspositionTable;
}  // namespace quillmere_engine
