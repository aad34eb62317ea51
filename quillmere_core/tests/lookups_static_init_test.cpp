#include <gtest/gtest.h>

#include "board/board.hpp"
#include "move_gen/lookups.hpp"

using namespace quillmere_core::board;
using namespace quillmere_core::move_gen;

namespace {

// Read by this file's own static initialisers, which run in an unspecified
// order relative to other files: the attack tables must already be built by
// then, and a move list produced then must be the real one.
const Bitboard ROOK_A1_AT_STARTUP = rook_attacks(Square::A1, Bitboard());
const Bitboard BISHOP_D4_AT_STARTUP = bishop_attacks(Square::D4, Bitboard(Square::F6));
const std::uint32_t START_MOVES_AT_STARTUP = Board::starting_position().legal_move_count();

}  // namespace

TEST(LookupsStaticInit, TablesAreCompleteBeforeOtherStaticInitialisersRun) {
    EXPECT_EQ(ROOK_A1_AT_STARTUP.bits, 0x01010101010101FEu);
    EXPECT_EQ(BISHOP_D4_AT_STARTUP, bishop_attacks(Square::D4, Bitboard(Square::F6)));
    EXPECT_EQ(BISHOP_D4_AT_STARTUP.count(), 11u);
    EXPECT_EQ(START_MOVES_AT_STARTUP, 20u);
}
