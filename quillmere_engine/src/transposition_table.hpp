#pragma once

// The transposition table: for positions identified by their hash, the
// result of the last search of that position (score and bound, depth, best
// move). Always-replace, one 16-byte slot per index.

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

// One slot as stored: the upper half of the hash as the key, then the entry.
struct TranspositionEntryInternal {
    std::uint32_t key;
    std::int32_t score;
    std::uint32_t best_move;
    std::int16_t depth;
    std::uint8_t flag;  // 0 = empty, else a TranspositionFlag
};
static_assert(sizeof(TranspositionEntryInternal) == 16);

// A mate score relative to the root becomes relative to the node at `ply`
// on the way into the table, and back on the way out; other scores pass
// unchanged.
[[nodiscard]] constexpr Score score_to_tt(Score score, std::int32_t ply) {
    if (score.raw() > Score::MATE_THRESHOLD.raw()) return Score(score.raw() + ply);
    if (score.raw() < -Score::MATE_THRESHOLD.raw()) return Score(score.raw() - ply);
    return score;
}
[[nodiscard]] constexpr Score score_from_tt(Score score, std::int32_t ply) {
    if (score.raw() > Score::MATE_THRESHOLD.raw()) return Score(score.raw() - ply);
    if (score.raw() < -Score::MATE_THRESHOLD.raw()) return Score(score.raw() + ply);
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
    // untouched pages lazily and may promise more than it has, so without
    // that check a table too large for the machine would only fail later,
    // in the middle of a game, when its pages are first written.
    static void* allocate_zeroed(std::size_t count, std::size_t size);

    // A table of `megabytes` MB (megabytes * 65,536 slots); a size the
    // machine cannot allocate stops the program, since there is no table to
    // fall back on.
    explicit TranspositionTable(std::size_t megabytes, Allocator allocate = allocate_zeroed);

    // The slot for the hash, if its key matches and it is not empty. No
    // mate-distance conversion.
    [[nodiscard]] std::optional<TranspositionEntry> get(ZobristHash hash) const {
        const TranspositionEntryInternal& slot = slots_[index_of(hash)];
        if (slot.key != key_of(hash) || slot.flag == 0) {
            return std::nullopt;
        }
        return TranspositionEntry{Score(slot.score), OptionalMove(slot.best_move), slot.depth,
                                  static_cast<TranspositionFlag>(slot.flag)};
    }

    // Writes the entry into the hash's slot, whatever was there.
    void set(ZobristHash hash, const TranspositionEntry& entry) {
        TranspositionEntryInternal& slot = slots_[index_of(hash)];
        occupied_ += slot.flag == 0;
        slot = TranspositionEntryInternal{key_of(hash), entry.score.raw(), entry.best_move.value, entry.depth,
                                          static_cast<std::uint8_t>(entry.flag)};
    }

    // Starts loading the hash's slot into the cache, for a probe soon after.
    void prefetch(ZobristHash hash) const { __builtin_prefetch(&slots_[index_of(hash)]); }

    // Empties every slot.
    void clear();

    // Replaces the table by an empty one of `megabytes` MB. When that much
    // memory cannot be had, the table is left exactly as it was and the
    // error says so.
    [[nodiscard]] std::optional<TableAllocationError> resize(std::size_t megabytes);

    // Slots written since the last clear, per mille of all slots.
    [[nodiscard]] std::uint64_t occupancy() const { return occupied_ * 1000 / size_; }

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
    std::uint64_t occupied_ = 0;
    Allocator allocate_;
};

}  // namespace quillmere_engine::transposition_table

namespace quillmere_engine {
using transposition_table::TranspositionEntry;
using transposition_table::TranspositionFlag;
using transposition_table::TranspositionTable;
}  // namespace quillmere_engine
