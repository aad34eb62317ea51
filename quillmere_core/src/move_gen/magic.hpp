#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "board/bitboard.hpp"
#include "move_gen/bitboard_utils.hpp"
#include "util/fatal.hpp"

namespace quillmere_core::move_gen {

// A stored magic constant: the multiplier and the number of index bits
// (always the number of squares in the square's blocker mask).
struct MagicConstant {
    std::uint64_t magic;
    std::uint32_t bits;
};

// Bishop regions first (a1..h8), then rook regions (a1..h8).
inline constexpr std::size_t ATTACK_TABLE_LENGTH = 107'648;
inline constexpr std::size_t BISHOP_REGIONS_LENGTH = 5'248;

// One square's region while the shared buffer is being filled.
struct MagicTableEntryIdx {
    std::size_t start;
    std::size_t end;
    Bitboard mask;
    std::uint64_t magic;
    std::uint32_t shift;

    // Appends the region of one square to the buffer and fills it from the
    // slow ray-walking attacks of every subset of the mask.
    [[nodiscard]] static MagicTableEntryIdx initialize_table_buffer(std::uint64_t magic, std::uint32_t bits,
                                                                    unsigned square, bool is_rook,
                                                                    const RayTable& rays,
                                                                    std::vector<Bitboard>& buffer);
};

// The lookup form of one square.
struct MagicTableEntry {
    std::span<const Bitboard> attack_table;
    Bitboard mask;
    std::uint64_t magic;
    std::uint32_t shift;

    // Views buffer[start..end]; a range outside the buffer stops the program.
    [[nodiscard]] static MagicTableEntry from_idx(const MagicTableEntryIdx& idx,
                                                  const std::vector<Bitboard>& buffer);

    [[nodiscard]] std::size_t index_of(Bitboard occupancy) const {
        return static_cast<std::size_t>(((occupancy & mask).bits * magic) >> shift);
    }

    [[nodiscard]] Bitboard attacks(Bitboard occupancy) const {
        const std::size_t index = index_of(occupancy);
#ifdef QUILLMERE_CHECKS
        // Cannot fail with valid magics (shift = 64 - bits); release builds
        // rely on the test that checks every subset of every mask.
        if (index >= attack_table.size()) [[unlikely]] {
            util::fatal("magic lookup index out of range");
        }
#endif
        return attack_table.data()[index];
    }
};

// "MagicTableEntry { attack_table: [...], mask: ..., magic: ..., shift: ... }".
[[nodiscard]] std::string debug_string(const MagicTableEntry& entry);

struct FullAttackTable {
    std::vector<Bitboard> buffer;
    std::vector<MagicTableEntryIdx> bishops;
    std::vector<MagicTableEntryIdx> rooks;
};

[[nodiscard]] FullAttackTable create_full_attack_table(const RayTable& rays);

// Sliding attacks for any occupancy, in constant time: the lookup form of
// every square's region, bishops and rooks.
struct MagicTables {
    std::array<MagicTableEntry, 64> bishop_entries;
    std::array<MagicTableEntry, 64> rook_entries;

    // The entries viewing into full.buffer, which must outlive them.
    [[nodiscard]] static MagicTables from_regions(const FullAttackTable& full);
};

// The process-wide tables and the buffer behind them. They are built during
// static initialisation, ahead of every other static object of the program,
// so they are complete before main runs and before any thread exists; after
// that they are only read.
extern const std::vector<Bitboard>& ATTACK_TABLE;
extern const MagicTables MAGIC_TABLES;

}  // namespace quillmere_core::move_gen
