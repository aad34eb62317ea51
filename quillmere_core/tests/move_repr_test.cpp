/*
 * Checks the packed 32-bit form of a chess move against literal numbers and texts. Several tests
 * pack a MoveBuilder with build(), read the fields back through the Move accessors and unpack it
 * with into_builder(), so a shift or mask that is wrong on one side shows up. Others make a Move
 * straight from an integer, to reach field codes that name no piece. The tests share no state and
 * can run in any order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "board/move_repr.hpp"

using namespace quillmere_core::board;

// The flag constants are stored already shifted to their place in the packed word, and flags()
// masks without shifting down. That is why both sides compare as the same large values.
TEST(MoveFlags, BitsSitInPlace) {
    EXPECT_EQ(MoveFlags::DOUBLE_PAWN_PUSH.bits, 0x1000000u);
    EXPECT_EQ(MoveFlags::CASTLE.bits, 0x2000000u);
    EXPECT_EQ(MoveFlags::EN_PASSANT.bits, 0x4000000u);
    // Only bits 24..26 are flags.
    EXPECT_EQ(Move(0xFFFFFFFFu).flags().bits, 0x7000000u);
}

TEST(Move, PacksFieldsAtTheirBits) {
    const MoveBuilder double_push{MoveFlags::DOUBLE_PAWN_PUSH, Square::E2, Square::E4, Piece::None, Piece::None,
                                  Piece::WhitePawn};
    const Move move = double_push.build();
    // From takes bits 0 to 5, to bits 6 to 11, promotion 12 to 15, the moving piece 16 to 19,
    // captured 20 to 23, and flags start at 24. With E2 = 12, E4 = 28 and a white pawn = 1, the
    // sum is 12 + 1792 + 65536 + 16777216 = 16844556.
    EXPECT_EQ(move.value, 12u + 28u * 64u + 1u * 65536u + 0x1000000u);
    EXPECT_EQ(move.from(), Square::E2);
    EXPECT_EQ(move.to(), Square::E4);
    EXPECT_EQ(move.piece(), Piece::WhitePawn);
    EXPECT_EQ(move.promotion(), Piece::None);
    EXPECT_EQ(move.captured(), Piece::None);
    EXPECT_EQ(move.flags(), MoveFlags::DOUBLE_PAWN_PUSH);
    EXPECT_EQ(move.into_builder(), double_push);

    const MoveBuilder capture_promotion{MoveFlags::NONE, Square::B2, Square::A1, Piece::BlackQueen,
                                        Piece::WhiteRook, Piece::BlackPawn};
    const Move promo = capture_promotion.build();
    // Bit 3 of a piece code is the colour: the black pawn is 1 + 8 = 9 and the black queen 5 + 8 =
    // 13. A1 is square 0, so the to field adds nothing here.
    EXPECT_EQ(promo.value, 9u | 0u << 6 | 13u << 12 | 9u << 16 | 4u << 20);
    EXPECT_EQ(code_of(promo.promotion()), 13);
    EXPECT_EQ(code_of(promo.captured()), 4);
    EXPECT_EQ(promo.into_builder(), capture_promotion);
}

// Every kind of move: its debug form, its protocol text, and the trip
// through the builder.
TEST(Move, DebugFormAndProtocolText) {
    struct Case {
        MoveBuilder builder;
        const char* debug;
        const char* uci;
    };
    using F = MoveFlags;
    // The debug form puts the captured piece's letter after the x, the promotion after = and the
    // flags after ;. The last row sets all three flags on a bishop: packing does not check that
    // flags fit the piece, and the letters come out as c, d, e whatever order they were combined
    // in.
    const Case cases[] = {
        {{F::DOUBLE_PAWN_PUSH, Square::E2, Square::E4, Piece::None, Piece::None, Piece::WhitePawn}, "Pe2-e4;d",
         "e2e4"},
        {{F::NONE, Square::G1, Square::F3, Piece::None, Piece::None, Piece::WhiteKnight}, "Ng1-f3", "g1f3"},
        {{F::NONE, Square::F3, Square::E5, Piece::None, Piece::BlackPawn, Piece::WhiteKnight}, "Nf3xpe5", "f3e5"},
        {{F::CASTLE, Square::E1, Square::G1, Piece::None, Piece::None, Piece::WhiteKing}, "Ke1-g1;c", "e1g1"},
        {{F::CASTLE, Square::E8, Square::C8, Piece::None, Piece::None, Piece::BlackKing}, "ke8-c8;c", "e8c8"},
        {{F::EN_PASSANT, Square::E5, Square::D6, Piece::None, Piece::BlackPawn, Piece::WhitePawn}, "Pe5xpd6;e",
         "e5d6"},
        {{F::NONE, Square::B2, Square::A1, Piece::BlackQueen, Piece::WhiteRook, Piece::BlackPawn}, "pb2xRa1=q",
         "b2a1q"},
        {{F::NONE, Square::E7, Square::E8, Piece::WhiteKnight, Piece::None, Piece::WhitePawn}, "Pe7-e8=N", "e7e8n"},
        {{F::NONE, Square::H2, Square::G1, Piece::BlackRook, Piece::WhiteBishop, Piece::BlackPawn}, "ph2xBg1=r",
         "h2g1r"},
        {{F::NONE, Square::D8, Square::D1, Piece::None, Piece::WhiteQueen, Piece::BlackQueen}, "qd8xQd1", "d8d1"},
        {{F::NONE, Square::A1, Square::A2, Piece::None, Piece::None, Piece::WhiteRook}, "Ra1-a2", "a1a2"},
        {{F::CASTLE | F::DOUBLE_PAWN_PUSH | F::EN_PASSANT, Square::H8, Square::G8, Piece::None, Piece::None,
          Piece::BlackBishop},
         "bh8-g8;cde", "h8g8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.debug);
        const Move move = c.builder.build();
        // Zero is what OptionalMove uses for no move, so no packed move may equal it. The non-zero
        // code of the moving piece ensures this.
        EXPECT_NE(move.value, 0u);
        // Bits 27 to 31 must stay clear, because equal moves have to give equal values.
        EXPECT_EQ(move.value >> 27, 0u);
        EXPECT_EQ(move.into_builder(), c.builder);
        EXPECT_EQ(move.is_capture(), c.builder.captured != Piece::None);
        EXPECT_EQ(move.is_promotion(), c.builder.promotion != Piece::None);
        EXPECT_EQ(debug_string(move), c.debug);
        EXPECT_EQ(to_string(move.to_uci()), c.uci);
        EXPECT_EQ(debug_string(OptionalMove(move)), std::string("OptionalMove(Some(") + c.debug + "))");
    }
}

TEST(Move, ProtocolFormDropsThePromotionColour) {
    const Move black = MoveBuilder{MoveFlags::NONE, Square::B2, Square::A1, Piece::BlackQueen, Piece::WhiteRook,
                                   Piece::BlackPawn}
                           .build();
    // UCIMove holds a PieceType, so the black queen, code 13, becomes plain Queen, and a move
    // without promotion gives nullopt.
    EXPECT_EQ(black.to_uci(), (UCIMove{Square::B2, Square::A1, PieceType::Queen}));
    const Move quiet = MoveBuilder{MoveFlags::NONE, Square::G1, Square::F3, Piece::None, Piece::None,
                                   Piece::WhiteKnight}
                           .build();
    EXPECT_EQ(quiet.to_uci(), (UCIMove{Square::G1, Square::F3, std::nullopt}));
}

TEST(Move, PieceFieldsWithTypeBitsZeroOrSevenReadAsNone) {
    const std::uint32_t base = 12u | 28u << 6 | 1u << 16;  // white pawn e2-e4
    // The low three bits of a code are the piece type and only 1 to 6 name a piece. These four are
    // types 0 and 7 in both colours: 8 is 0 with the colour bit set, 15 is 7 with it.
    for (const std::uint32_t code : {0u, 7u, 8u, 15u}) {
        // The same code goes into promotion and captured, while the moving piece stays a valid
        // pawn so that debug_string can still print it.
        const Move move(base | code << 12 | code << 20);
        EXPECT_EQ(move.promotion(), Piece::None) << code;
        EXPECT_EQ(move.captured(), Piece::None) << code;
        EXPECT_FALSE(move.is_capture()) << code;
        EXPECT_FALSE(move.is_promotion()) << code;
        EXPECT_EQ(move.to_uci().promotion, std::nullopt) << code;
        EXPECT_EQ(debug_string(move), "Pe2-e4") << code;
    }
}

TEST(OptionalMove, NoneIsZero) {
    EXPECT_EQ(OptionalMove().value, 0u);
    EXPECT_FALSE(OptionalMove().has_value());
    EXPECT_EQ(debug_string(OptionalMove()), "OptionalMove(None)");
    EXPECT_EQ(debug_string(OptionalMove(0u)), "OptionalMove(None)");
    const Move move(12u | 28u << 6 | 1u << 16);
    EXPECT_TRUE(OptionalMove(move).has_value());
    EXPECT_EQ(OptionalMove(move).move(), move);
}

TEST(MoveDeathTest, CorruptPieceFieldStopsTheProgram) {
    for (const std::uint32_t code : {0u, 7u, 8u, 15u}) {
        // Unlike the promotion and captured fields, the moving piece is mandatory, so a code that
        // names no piece ends the process instead of reading as None.
        const Move move(12u | 28u << 6 | code << 16);
        SCOPED_TRACE(code);
        // EXPECT_DEATH runs its statement in a child process, so the loop survives each abort and
        // goes on to the next code.
        EXPECT_DEATH((void)move.piece(), "invalid move representation encountered");
        EXPECT_DEATH((void)move.into_builder(), "invalid move representation encountered");
        EXPECT_DEATH((void)debug_string(move), "invalid move representation encountered");
    }
}
