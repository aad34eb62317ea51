/*
 * Builds the attack tables behind the sliding-piece lookups during static initialisation. For each
 * square, the bishop pass and then the rook pass append a region to one shared buffer and record
 * it as offsets, since the buffer is still growing. Once it is complete, the offsets are turned
 * into spans over that buffer, which is the form the lookups read. Filling must therefore finish
 * before any span is taken, and the buffer must stay in place afterwards.
 */
#include "move_gen/magic.hpp"

#include <cstdio>

#include "move_gen/magic_constants.hpp"

namespace quillmere_core::move_gen {

namespace {

std::string hex(std::uint64_t value) {
    // "0x", 16 digits and the terminator take 19 characters, so the text is never cut.
    char text[24];
    std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(value));
    return text;
}

}  // namespace

MagicTableEntryIdx MagicTableEntryIdx::initialize_table_buffer(std::uint64_t magic, std::uint32_t bits,
                                                               unsigned square, bool is_rook,
                                                               const RayTable& rays,
                                                               std::vector<Bitboard>& buffer) {
    const Bitboard mask =
        is_rook ? bitboard_utils::rook_attack_blocker_mask(square, rays)
                : bitboard_utils::bishop_attack_blocker_mask(square, rays);
    // One slot per blocker subset: with bits = 3 the region has 8 slots. The loop below covers
    // each subset once only if bits equals the number of squares in the mask.
    const std::size_t count = std::size_t{1} << bits;
    const std::size_t start = buffer.size();
    buffer.resize(start + count);
    // Every subset of the mask once, the empty one first: subtracting the
    // mask carries through the bits outside it (Carry-Rippler), so the
    // start-up does not spend a walk over the mask on each of them.
    Bitboard blockers;
    for (std::uint64_t n = 0; n < count; ++n) {
        // The product wraps modulo 2^64 and the shift keeps its top bits. The lookup must use this
        // same formula. Subsets that share an index overwrite each other, so a magic may only
        // merge subsets with equal attacks.
        const std::uint64_t index = (blockers.bits * magic) >> (64 - bits);
        if (index >= count) {
            util::fatal("magic table index out of range while building");
        }
        buffer[start + index] =
            is_rook ? bitboard_utils::rook_attacks(blockers, square, rays)
                    : bitboard_utils::bishop_attacks(blockers, square, rays);
        // For mask 0b1010 the subsets run 0, 0b0010, 0b1000, 0b1010 and then back to 0.
        blockers = Bitboard((blockers.bits - mask.bits) & mask.bits);
    }
    return MagicTableEntryIdx{start, start + count, mask, magic, 64 - bits};
}

MagicTableEntry MagicTableEntry::from_idx(const MagicTableEntryIdx& idx, const std::vector<Bitboard>& buffer) {
    // Checking the order first also keeps the length, end - start, from wrapping below.
    if (idx.start > idx.end || idx.end > buffer.size()) {
        util::fatal("magic table slice range outside the attack buffer");
    }
    return MagicTableEntry{std::span<const Bitboard>(buffer.data() + idx.start, idx.end - idx.start), idx.mask,
                           idx.magic, idx.shift};
}

std::string debug_string(const MagicTableEntry& entry) {
    std::string text = "MagicTableEntry { attack_table: [";
    bool first = true;
    for (const Bitboard b : entry.attack_table) {
        if (!first) {
            text += ", ";
        }
        first = false;
        text += hex(b.bits);
    }
    text += "], mask: " + hex(entry.mask.bits) + ", magic: " + hex(entry.magic) +
            ", shift: " + std::to_string(entry.shift) + " }";
    return text;
}

FullAttackTable create_full_attack_table(const RayTable& rays) {
    FullAttackTable table;
    // Reserving the full length up front spares the regions' resizes from reallocating and copying
    // the buffer.
    table.buffer.reserve(ATTACK_TABLE_LENGTH);
    for (unsigned square = 0; square < 64; ++square) {
        const MagicConstant& c = BISHOP_MAGICS[square];
        table.bishops.push_back(
            MagicTableEntryIdx::initialize_table_buffer(c.magic, c.bits, square, false, rays, table.buffer));
    }
    for (unsigned square = 0; square < 64; ++square) {
        const MagicConstant& c = ROOK_MAGICS[square];
        table.rooks.push_back(
            MagicTableEntryIdx::initialize_table_buffer(c.magic, c.bits, square, true, rays, table.buffer));
    }
    return table;
}

MagicTables MagicTables::from_regions(const FullAttackTable& full) {
    if (full.bishops.size() != 64 || full.rooks.size() != 64) {
        util::fatal("magic tables need 64 regions per piece kind");
    }
    MagicTables tables;
    for (unsigned square = 0; square < 64; ++square) {
        tables.bishop_entries[square] = MagicTableEntry::from_idx(full.bishops[square], full.buffer);
        tables.rook_entries[square] = MagicTableEntry::from_idx(full.rooks[square], full.buffer);
    }
    return tables;
}

namespace {

// The lowest priority a program may use: these run before every static
// initialiser that does not ask for a priority, wherever it is linked.
[[gnu::init_priority(101)]] const FullAttackTable FULL_ATTACK_TABLE = create_full_attack_table(gen_ray_attacks());

}  // namespace

const std::vector<Bitboard>& ATTACK_TABLE = FULL_ATTACK_TABLE.buffer;
// Equal priorities within one source file initialise in order of definition, so this must stay
// below FULL_ATTACK_TABLE, whose buffer its spans point into.
[[gnu::init_priority(101)]] const MagicTables MAGIC_TABLES = MagicTables::from_regions(FULL_ATTACK_TABLE);

}  // namespace quillmere_core::move_gen
