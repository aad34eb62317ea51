/*
 * Checks the magic-number lookup of sliding-piece attacks against a slow walk along the rays.
 * Helpers expose the shared attack buffer and the per-square entries that view slices of it. The
 * tests pin the constants and the layout of the slices, then compare looked-up sets with walked
 * ones, first for exhaustive blocker subsets and then for random full-board occupancies. Later
 * tests rebuild the buffer for comparison and check that malformed regions stop the program. Masks
 * and rays are computed afresh in the tests, so the stored entries are not compared merely with
 * themselves.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "move_gen/bitboard_utils.hpp"
#include "move_gen/lookups.hpp"
#include "move_gen/magic.hpp"
#include "move_gen/magic_constants.hpp"
#include "test_positions.hpp"

using namespace quillmere_core::board;
using namespace quillmere_core::move_gen;
using namespace quillmere_core::move_gen::bitboard_utils;

namespace {

// ORs one-square boards together, so order and repeated squares do not matter, and an empty list
// gives the default board.
Bitboard of(std::initializer_list<Square> list) {
    Bitboard b;
    for (const Square s : list) b |= Bitboard(s);
    return b;
}

unsigned idx(Square s) { return index_of(s); }

const MagicTables& tables() { return LOOKUPS.magic_tables; }

const std::vector<Bitboard>& buffer() { return ATTACK_TABLE; }

// Where an entry's region starts in the shared buffer.
std::size_t offset_of(const MagicTableEntry& entry) {
    // Pointer subtraction counts elements, not bytes, and is defined only while the entry's view
    // points into this same buffer.
    return static_cast<std::size_t>(entry.attack_table.data() - buffer().data());
}

}  // namespace

// Literals pin five squares, then all 64 are checked for a width equal to the number of squares in
// the mask. Too small a width would leave fewer slots than blocker subsets.
TEST(MagicConstants, FixedValuesAndIndexWidths) {
    struct Case {
        Square square;
        std::uint64_t bishop_magic;
        std::uint32_t bishop_bits;
        std::uint64_t rook_magic;
        std::uint32_t rook_bits;
    };
    // Masks leave out the far edge squares, so a rook on a1 has b1..g1 and a2..a7, 12 bits, while
    // on d4 it has five squares on the rank and five on the file, 10 bits.
    const Case cases[] = {
        {Square::A1, 0x184004C094010060, 6, 0x0480003020400580, 12},
        {Square::H1, 0x4201010090211880, 6, 0x0080012851000080, 12},
        {Square::D4, 0x000C180083220040, 9, 0x0000100080800800, 10},
        {Square::E4, 0x0004040000410048, 9, 0x2008080180040080, 10},
        {Square::H8, 0x1090210344008202, 6, 0x0440040221124082, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(to_string(c.square));
        EXPECT_EQ(BISHOP_MAGICS[idx(c.square)].magic, c.bishop_magic);
        EXPECT_EQ(BISHOP_MAGICS[idx(c.square)].bits, c.bishop_bits);
        EXPECT_EQ(ROOK_MAGICS[idx(c.square)].magic, c.rook_magic);
        EXPECT_EQ(ROOK_MAGICS[idx(c.square)].bits, c.rook_bits);
    }

    const RayTable rays = gen_ray_attacks();
    for (unsigned s = 0; s < 64; ++s) {
        SCOPED_TRACE(s);
        const Bitboard bishop_mask = bishop_attack_blocker_mask(s, rays);
        const Bitboard rook_mask = rook_attack_blocker_mask(s, rays);
        EXPECT_EQ(BISHOP_MAGICS[s].bits, bishop_mask.count());
        EXPECT_EQ(ROOK_MAGICS[s].bits, rook_mask.count());

        const MagicTableEntry& bishop = tables().bishop_entries[s];
        const MagicTableEntry& rook = tables().rook_entries[s];
        EXPECT_EQ(bishop.mask, bishop_mask);
        EXPECT_EQ(rook.mask, rook_mask);
        EXPECT_EQ(bishop.magic, BISHOP_MAGICS[s].magic);
        EXPECT_EQ(rook.magic, ROOK_MAGICS[s].magic);
        // The shift keeps just the top bits of the 64-bit product: 12 bits give a shift of 52 and
        // an index from 0 to 4095.
        EXPECT_EQ(bishop.shift, 64 - BISHOP_MAGICS[s].bits);
        EXPECT_EQ(rook.shift, 64 - ROOK_MAGICS[s].bits);
    }
}

TEST(MagicTables, BufferLayout) {
    EXPECT_EQ(buffer().size(), 107'648u);
    EXPECT_EQ(ATTACK_TABLE_LENGTH, 107'648u);

    // Regions follow each other: bishops a1..h8, then rooks a1..h8, each
    // 2^(mask squares) long.
    const RayTable rays = gen_ray_attacks();
    // Carried from bishops into rooks without a reset. It grows by sizes taken from the masks, not
    // from the entries, so a gap or an overlap shows up as a wrong start.
    std::size_t expected_start = 0;
    for (const bool rook : {false, true}) {
        for (unsigned s = 0; s < 64; ++s) {
            const MagicTableEntry& entry = rook ? tables().rook_entries[s] : tables().bishop_entries[s];
            const unsigned bits = (rook ? rook_attack_blocker_mask(s, rays) : bishop_attack_blocker_mask(s, rays)).count();
            EXPECT_EQ(offset_of(entry), expected_start) << (rook ? "rook " : "bishop ") << s;
            EXPECT_EQ(entry.attack_table.size(), std::size_t{1} << bits);
            expected_start += std::size_t{1} << bits;
        }
        // The bishop slices sum to 5,248, which is where the rooks begin; the rook slices add
        // 102,400 more.
        EXPECT_EQ(expected_start, rook ? 107'648u : 5'248u);
    }

    EXPECT_EQ(offset_of(tables().bishop_entries[idx(Square::A1)]), 0u);
    EXPECT_EQ(tables().bishop_entries[idx(Square::A1)].attack_table.size(), 64u);
    // From b1 a bishop's mask is c2, d3, e4, f5 and g6: five squares, hence 32 slots after the 64
    // of a1.
    EXPECT_EQ(offset_of(tables().bishop_entries[idx(Square::B1)]), 64u);
    EXPECT_EQ(tables().bishop_entries[idx(Square::B1)].attack_table.size(), 32u);
    EXPECT_EQ(offset_of(tables().bishop_entries[idx(Square::H8)]), 5'184u);
    EXPECT_EQ(offset_of(tables().rook_entries[idx(Square::A1)]), 5'248u);
    EXPECT_EQ(tables().rook_entries[idx(Square::A1)].attack_table.size(), 4'096u);
    // The a1 rook takes 4,096 slots, so b1 starts at 5,248 + 4,096 = 9,344.
    EXPECT_EQ(offset_of(tables().rook_entries[idx(Square::B1)]), 9'344u);
    EXPECT_EQ(tables().rook_entries[idx(Square::B1)].attack_table.size(), 2'048u);
    EXPECT_EQ(offset_of(tables().rook_entries[idx(Square::H8)]), 103'552u);
}

// Every square, every subset of its mask: the index stays inside the
// square's region and the looked-up set is the ray walk's.
TEST(MagicTables, EverySubsetOfEveryMaskMatchesTheRayWalk) {
    const RayTable rays = gen_ray_attacks();
    for (const bool rook : {false, true}) {
        for (unsigned s = 0; s < 64; ++s) {
            const MagicTableEntry& entry = rook ? tables().rook_entries[s] : tables().bishop_entries[s];
            const std::uint64_t subsets = std::uint64_t{1} << entry.mask.count();
            for (std::uint64_t n = 0; n < subsets; ++n) {
                const Bitboard blockers = nth_blocker_arrangement_for_mask(n, entry.mask);
                // The index is recomputed here because the lookup returns only the attack set. The
                // blockers are already a subset of the mask, so no masking is needed, and the
                // unsigned product wraps modulo 2^64.
                const std::uint64_t index = ((blockers.bits * entry.magic) >> entry.shift);
                // Asserted before the fast lookup below, so a bad index ends the test before it is
                // used to read the table.
                ASSERT_LT(index, entry.attack_table.size()) << (rook ? "rook " : "bishop ") << s << " subset " << n;
                // The overloads differ by argument order: blockers first with rays walks the
                // board, square first uses the table.
                const Bitboard slow = rook ? rook_attacks(blockers, s, rays) : bishop_attacks(blockers, s, rays);
                const Bitboard fast = rook ? rook_attacks(square_at(s), blockers)
                                           : bishop_attacks(square_at(s), blockers);
                ASSERT_EQ(fast, slow) << (rook ? "rook " : "bishop ") << s << " blockers " << blockers.bits;
            }
        }
    }
}

TEST(MagicTables, SquaresOutsideTheMaskAreIgnored) {
    const RayTable rays = gen_ray_attacks();
    quillmere_test::TestRng rng(5);
    for (unsigned s = 0; s < 64; ++s) {
        for (int n = 0; n < 200; ++n) {
            // Odd rounds use one draw, even rounds the AND of two, which is sparser and lets rays
            // run further. Edge squares and the slider's own square may be set.
            const Bitboard occupancy(n % 2 ? rng.next() : rng.next() & rng.next());
            const Square square = square_at(s);
            const Bitboard rook = rook_attacks(square, occupancy);
            const Bitboard bishop = bishop_attacks(square, occupancy);
            ASSERT_EQ(rook, rook_attacks(occupancy, s, rays)) << s << " " << occupancy.bits;
            ASSERT_EQ(bishop, bishop_attacks(occupancy, s, rays)) << s << " " << occupancy.bits;
            ASSERT_EQ(queen_attacks(square, occupancy), rook | bishop);
        }
    }
}

TEST(MagicTables, RookAndBishopExamples) {
    const Bitboard rook_a1 = Bitboard(0x01010101010101FE);  // b1..h1, a2..a8
    EXPECT_EQ(rook_attacks(Square::A1, Bitboard()), rook_a1);
    // Blockers on the last square of a ray change nothing, since the ray includes the blocker it
    // stops at.
    EXPECT_EQ(rook_attacks(Square::A1, of({Square::H1, Square::A8})), rook_a1);
    EXPECT_EQ(rook_attacks(Square::A1, of({Square::H1, Square::A8, Square::A1})), rook_a1);
    // The ray through e5 ends on f6, so g7 and h8 are missing while the other three diagonals run
    // to the edge.
    EXPECT_EQ(bishop_attacks(Square::D4, Bitboard(Square::F6)),
              of({Square::A1, Square::B2, Square::C3, Square::E5, Square::F6, Square::C5, Square::B6, Square::A7,
                  Square::E3, Square::F2, Square::G1}));
    // The piece on e1 is hidden behind e2, so e1 is not attacked.
    EXPECT_EQ(rook_attacks(Square::E4, of({Square::E6, Square::C4, Square::E2, Square::E1})),
              of({Square::E5, Square::E6, Square::D4, Square::C4, Square::F4, Square::G4, Square::H4, Square::E3,
                  Square::E2}));
    // On a full board each ray stops after one step, leaving the king's neighbouring squares.
    EXPECT_EQ(queen_attacks(Square::E4, Bitboard::full()), king_attacks(Square::E4));
}

// Building the buffer again gives the same contents and the same regions.
TEST(MagicTables, FullAttackTableBuildIsReproducible) {
    const RayTable rays = gen_ray_attacks();
    const FullAttackTable full = create_full_attack_table(rays);
    EXPECT_EQ(full.buffer.size(), ATTACK_TABLE_LENGTH);
    EXPECT_TRUE(full.buffer == buffer());
    // Asserted because the loop below indexes both lists up to 63.
    ASSERT_EQ(full.bishops.size(), 64u);
    ASSERT_EQ(full.rooks.size(), 64u);
    for (unsigned s = 0; s < 64; ++s) {
        for (const bool rook : {false, true}) {
            const MagicTableEntryIdx& region = rook ? full.rooks[s] : full.bishops[s];
            const MagicTableEntry& entry = rook ? tables().rook_entries[s] : tables().bishop_entries[s];
            EXPECT_EQ(region.start, offset_of(entry));
            // The end is exclusive, so end minus start is the region's length.
            EXPECT_EQ(region.end, region.start + entry.attack_table.size());
            EXPECT_EQ(region.mask, entry.mask);
            EXPECT_EQ(region.magic, entry.magic);
            EXPECT_EQ(region.shift, entry.shift);
        }
    }

    std::vector<Bitboard> partial(3);  // a region is appended after what is there
    const MagicTableEntryIdx d4 = MagicTableEntryIdx::initialize_table_buffer(
        ROOK_MAGICS[idx(Square::D4)].magic, ROOK_MAGICS[idx(Square::D4)].bits, idx(Square::D4), true, rays, partial);
    // Start and end are positions in the vector, so they stay meaningful when it grows. The d4
    // rook has 10 bits: 1,024 slots from 3 to 1,027, and a shift of 64 - 10 = 54.
    EXPECT_EQ(d4.start, 3u);
    EXPECT_EQ(d4.end, 3u + 1024u);
    EXPECT_EQ(d4.shift, 54u);
    EXPECT_EQ(partial.size(), 3u + 1024u);
}

TEST(MagicTables, EntryDebugForm) {
    const std::string text = debug_string(tables().bishop_entries[idx(Square::B1)]);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(text.rfind("MagicTableEntry", 0), 0u) << text;
    for (const char* field : {"attack_table", "mask", "magic", "shift"}) {
        EXPECT_NE(text.find(field), std::string::npos) << field;
    }
}

// One region ends before it starts (6 to 5), the other ends at 11 in a buffer of ten.
TEST(MagicTablesDeathTest, RegionOutsideTheBufferStops) {
    const std::vector<Bitboard> ten(10);
    const MagicTableEntryIdx reversed{6, 5, Bitboard(), 0, 64};
    const MagicTableEntryIdx past_end{4, 11, Bitboard(), 0, 64};
    EXPECT_DEATH((void)MagicTableEntry::from_idx(reversed, ten), "range");
    EXPECT_DEATH((void)MagicTableEntry::from_idx(past_end, ten), "range");
    // An end equal to the buffer's size is still valid: 4 to 10 gives six entries.
    EXPECT_EQ(MagicTableEntry::from_idx({4, 10, Bitboard(), 0, 64}, ten).attack_table.size(), 6u);
}

// Builds with internal checks compare the index with the region's length:
// a bad index stops the program instead of reading outside the region.
// Release builds leave the comparison out of the lookup; the exhaustive
// test above proves every index in range for the stored magics.
#ifdef QUILLMERE_CHECKS
TEST(MagicTablesDeathTest, LookupIndexOutsideTheRegionStops) {
    const std::vector<Bitboard> four(4);
    // A shift too small for the region: index bits beyond its four entries.
    const MagicTableEntry entry = MagicTableEntry::from_idx({0, 4, Bitboard::full(), 1, 60}, four);
    // All 64 bits times 1, shifted right by 60, gives index 15, but the region has only slots 0 to
    // 3.
    EXPECT_DEATH((void)entry.attacks(Bitboard::full()), "out of range");
}
#endif
