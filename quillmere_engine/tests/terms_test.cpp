#include <gtest/gtest.h>

#include <string_view>

#include "eval_test_helpers.hpp"
#include "evaluation/packed_score.hpp"
#include "evaluation/pawn_structure.hpp"
#include "evaluation/tables.hpp"
#include "evaluation/terms.hpp"

namespace {

using namespace quillmere_engine::evaluation;
using quillmere_core::board::Bitboard;
using quillmere_core::board::Board;
using quillmere_core::board::Color;
using quillmere_core::board::PieceType;
using quillmere_core::board::Square;
using quillmere_engine_test::board_of;
using quillmere_engine_test::mirror_fen;

constexpr std::string_view START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

Bitboard squares(std::initializer_list<Square> list) {
    Bitboard b;
    for (const Square s : list) b |= Bitboard(s);
    return b;
}

// A board and its context, kept together (the context refers to the board).
struct Position {
    Board board;
    EvalContext ctx;
    explicit Position(std::string_view fen) : board(board_of(fen)), ctx(board) {}
};

// A position-wide term, evaluated on a FEN: (mg, eg) and the colour mirror's
// (which must be the negation).
template <typename Term>
void expect_term(std::string_view fen, Term term, PackedScore expected) {
    SCOPED_TRACE(fen);
    const Position p(fen);
    EXPECT_EQ(term(p.ctx), expected);
    const Position m(mirror_fen(fen));
    EXPECT_EQ(term(m.ctx), -expected) << "mirror " << mirror_fen(fen);
}

// ------------------------------------------------------------ Pawn structure

TEST(PawnStructure, FrontSpans) {
    using pawn_structure::FRONT_SPANS;
    EXPECT_EQ(FRONT_SPANS[0][index_of(Square::E2)].count(), 18u);
    EXPECT_EQ(FRONT_SPANS[0][index_of(Square::E2)], Bitboard(0x3838383838380000));
    EXPECT_EQ(FRONT_SPANS[0][index_of(Square::A2)], Bitboard(0x0303030303030000));
    EXPECT_EQ(FRONT_SPANS[1][index_of(Square::E7)], Bitboard(0x0000383838383838));
    EXPECT_EQ(FRONT_SPANS[1][index_of(Square::H7)], Bitboard(0x0000C0C0C0C0C0C0));
    for (unsigned f = 0; f < 8; ++f) {
        EXPECT_TRUE(FRONT_SPANS[0][56 + f].is_empty());
        EXPECT_TRUE(FRONT_SPANS[1][f].is_empty());
    }
}

TEST(PawnStructure, StartingPosition) {
    const PawnStructure ps(board_of(START));
    EXPECT_EQ(ps.pawns[0], Bitboard::rank(1));
    EXPECT_EQ(ps.pawns[1], Bitboard::rank(6));
    EXPECT_EQ(ps.pawn_attacks[0], Bitboard::rank(2));
    EXPECT_EQ(ps.pawn_attacks[1], Bitboard::rank(5));
    EXPECT_TRUE(ps.passed_pawns[0].is_empty());
    EXPECT_TRUE(ps.passed_pawns[1].is_empty());
    EXPECT_TRUE(ps.semi_open_files[0].is_empty());
    EXPECT_TRUE(ps.semi_open_files[1].is_empty());
    EXPECT_TRUE(ps.outposts[0].is_empty());
    EXPECT_TRUE(ps.outposts[1].is_empty());
}

TEST(PawnStructure, SemiOpenFilesAreWholeFiles) {
    const PawnStructure ps(board_of("4k3/p7/8/8/8/8/1P4P1/4K3 w - - 0 1"));
    EXPECT_EQ(ps.semi_open_files[0], ~(Bitboard::file(1) | Bitboard::file(6)));
    EXPECT_EQ(ps.semi_open_files[1], ~Bitboard::file(0));
}

TEST(PawnStructure, IsolatedPawns) {
    struct Case {
        std::string_view fen;
        Bitboard white_isolated;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/P7/4K3 w - - 0 1", squares({Square::A2})},
        {"4k3/8/8/1P6/8/8/P7/4K3 w - - 0 1", Bitboard()},
        {"4k3/8/8/8/8/8/7P/4K3 w - - 0 1", squares({Square::H2})},
        {"4k3/8/8/8/8/8/P1P5/4K3 w - - 0 1", squares({Square::A2, Square::C2})},
        {"4k3/8/8/8/8/3P4/PP1P4/4K3 w - - 0 1", squares({Square::D2, Square::D3})},
        {"4k3/8/8/8/8/8/PP4PP/4K3 w - - 0 1", Bitboard()},
    };
    for (const auto& c : cases) {
        const PawnStructure ps(board_of(c.fen));
        EXPECT_EQ(ps.isolated_pawns(Color::White), c.white_isolated) << c.fen;
        const PawnStructure mirrored(board_of(mirror_fen(c.fen)));
        EXPECT_EQ(mirrored.isolated_pawns(Color::Black), c.white_isolated.flip_vertical()) << c.fen;
    }
}

TEST(PawnStructure, Outposts) {
    // Knight e5 protected by d4: an outpost unless a Black pawn could ever
    // attack e5 (from d6/d7/f6/f7); a Black pawn on f5 cannot.
    EXPECT_TRUE(PawnStructure(board_of("4k3/8/8/4N3/3P4/8/8/4K3 w - - 0 1")).outposts[0].contains(Square::E5));
    EXPECT_FALSE(PawnStructure(board_of("4k3/5p2/8/4N3/3P4/8/8/4K3 w - - 0 1")).outposts[0].contains(Square::E5));
    EXPECT_FALSE(PawnStructure(board_of("4k3/3p4/8/4N3/3P4/8/8/4K3 w - - 0 1")).outposts[0].contains(Square::E5));
    EXPECT_FALSE(PawnStructure(board_of("4k3/8/5p2/4N3/3P4/8/8/4K3 w - - 0 1")).outposts[0].contains(Square::E5));
    EXPECT_TRUE(PawnStructure(board_of("4k3/8/8/4Np2/3P4/8/8/4K3 w - - 0 1")).outposts[0].contains(Square::E5));
    // Only ranks 4 to 6 for White: a pawn on d2 protects e3, not an outpost.
    EXPECT_EQ(PawnStructure(board_of("4k3/8/8/8/8/8/3P4/4K3 w - - 0 1")).outposts[0], Bitboard());
    // Ranks 3 to 5 for Black.
    EXPECT_EQ(PawnStructure(board_of("4k3/8/8/3p4/8/8/8/4K3 w - - 0 1")).outposts[1],
              squares({Square::C4, Square::E4}));
}

// ---------------------------------------------------------------- King zones

TEST(EvalContext, KingZones) {
    {
        const Position p(START);
        EXPECT_EQ(p.ctx.white_king, Square::E1);
        EXPECT_EQ(p.ctx.black_king, Square::E8);
        EXPECT_EQ(p.ctx.white_king_zone, squares({Square::D1, Square::F1, Square::D2, Square::E2, Square::F2,
                                                  Square::D3, Square::E3, Square::F3}));
        EXPECT_EQ(p.ctx.black_king_zone, squares({Square::D8, Square::F8, Square::D7, Square::E7, Square::F7,
                                                  Square::D6, Square::E6, Square::F6}));
        EXPECT_EQ(p.ctx.occupied, Bitboard(0xFFFF00000000FFFF));
    }
    {
        const Position p("4k3/8/8/8/4K3/8/8/8 w - - 0 1");
        const Bitboard files_d_to_f = Bitboard::file(3) | Bitboard::file(4) | Bitboard::file(5);
        const Bitboard ranks_3_to_6 = Bitboard::rank(2) | Bitboard::rank(3) | Bitboard::rank(4) | Bitboard::rank(5);
        EXPECT_EQ(p.ctx.white_king_zone, files_d_to_f & ranks_3_to_6);
        EXPECT_EQ(p.ctx.white_king_zone.count(), 12u);
    }
    {
        // Towards the enemy, clipped at the edge: a White king on h8, a Black one on a1.
        const Position p("7K/8/8/8/8/8/8/k7 w - - 0 1");
        EXPECT_EQ(p.ctx.white_king_zone, squares({Square::G8, Square::G7, Square::H7, Square::H8}));
        EXPECT_EQ(p.ctx.black_king_zone, squares({Square::A1, Square::B1, Square::A2, Square::B2}));
    }
}

// --------------------------------------------------------------------- Files

TEST(Terms, FileBonus) {
    struct Case {
        std::string_view fen;
        PieceType type;
        Square square;
        PackedScore expected;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/3RK3 w - - 0 1", PieceType::Rook, Square::D1, {46, 10}},   // open
        {"4k3/3p4/8/8/8/8/8/3RK3 w - - 0 1", PieceType::Rook, Square::D1, {15, 18}}, // only Black pawns
        {"4k3/8/8/8/8/8/3P4/3RK3 w - - 0 1", PieceType::Rook, Square::D1, {0, 0}},   // own pawn
        {"4k3/3p4/8/8/8/8/3P4/3RK3 w - - 0 1", PieceType::Rook, Square::D1, {0, 0}},
        {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", PieceType::Queen, Square::D1, {-20, 43}},
        {"4k3/3p4/8/8/8/8/8/3QK3 w - - 0 1", PieceType::Queen, Square::D1, {4, 20}},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", PieceType::King, Square::E1, {-84, 7}},
        {"4k3/4p3/8/8/8/8/8/4K3 w - - 0 1", PieceType::King, Square::E1, {-22, 26}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        const Position p(c.fen);
        EXPECT_EQ(p.ctx.file_bonus(Color::White, c.type, c.square), c.expected);
        if (c.type == PieceType::King) {
            EXPECT_EQ(p.ctx.piece_terms(Color::White, c.type, c.square), c.expected);
        }
        const Position m(mirror_fen(c.fen));
        EXPECT_EQ(m.ctx.file_bonus(Color::Black, c.type, flip_rank(c.square)), -c.expected);
    }
}

// ------------------------------------------------- Mobility and king zones

TEST(Terms, KnightMobilityAndKingZone) {
    // Knight e4 reaches d6 (a Black pawn: counted), f6, c5 (attacked by the
    // d6 pawn: not counted), g5, c3, g3, d2 and f2 (a White pawn: not
    // counted): 6 squares. Of those, d6 and f6 lie in the e8 king's zone.
    const std::string_view fen = "4k3/8/3p4/8/4N3/8/5P2/4K3 w - - 0 1";
    const Position p(fen);
    const Bitboard a = p.ctx.attacks(PieceType::Knight, Square::E4);
    EXPECT_EQ(a.count(), 8u);
    EXPECT_EQ(p.ctx.mobility(Color::White, PieceType::Knight, a), tables::KNIGHT_MOBILITY[6]);
    EXPECT_EQ(p.ctx.mobility(Color::White, PieceType::Knight, a), PackedScore(20, 23));
    EXPECT_EQ(p.ctx.king_zone_attacks(Color::White, PieceType::Knight, a), PackedScore(34, -6));
    EXPECT_EQ(p.ctx.piece_terms(Color::White, PieceType::Knight, Square::E4), PackedScore(54, 17));

    const Position m(mirror_fen(fen));
    const Bitboard ma = m.ctx.attacks(PieceType::Knight, Square::E5);
    EXPECT_EQ(m.ctx.mobility(Color::Black, PieceType::Knight, ma), PackedScore(-20, -23));
    EXPECT_EQ(m.ctx.king_zone_attacks(Color::Black, PieceType::Knight, ma), PackedScore(-34, 6));
}

TEST(Terms, SliderMobility) {
    {
        // Queen d4 on an otherwise empty board reaches 27 squares; a7 and b6
        // are in the a8 king's zone.
        const Position p("k7/8/8/8/3Q4/8/8/7K w - - 0 1");
        const Bitboard a = p.ctx.attacks(PieceType::Queen, Square::D4);
        EXPECT_EQ(p.ctx.mobility(Color::White, PieceType::Queen, a), PackedScore(567, -287));
        EXPECT_EQ(p.ctx.king_zone_attacks(Color::White, PieceType::Queen, a), PackedScore(22, 32));
        // No pawns at all: open-file bonus as well.
        EXPECT_EQ(p.ctx.piece_terms(Color::White, PieceType::Queen, Square::D4),
                  PackedScore(567 + 22 - 20, -287 + 32 + 43));
    }
    {
        // Rook a1: a2..a8 and b1..d1 (the own king on e1 is not counted): 10.
        const Position p("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
        const Bitboard a = p.ctx.attacks(PieceType::Rook, Square::A1);
        EXPECT_EQ(a.count(), 11u);
        EXPECT_EQ(p.ctx.mobility(Color::White, PieceType::Rook, a), tables::ROOK_MOBILITY[10]);
    }
    {
        // Bishop c1 behind b2/d2 pawns of its own: nothing; the starting
        // position's pieces sit at minimum mobility.
        const Position p(START);
        const Bitboard a = p.ctx.attacks(PieceType::Bishop, Square::C1);
        EXPECT_EQ(p.ctx.mobility(Color::White, PieceType::Bishop, a), tables::BISHOP_MOBILITY[0]);
        // Knight b1: a3 and c3 (d2 is own).
        const Bitboard n = p.ctx.attacks(PieceType::Knight, Square::B1);
        EXPECT_EQ(p.ctx.mobility(Color::White, PieceType::Knight, n), tables::KNIGHT_MOBILITY[2]);
    }
}

// ------------------------------------------------------------- King safety

TEST(Terms, KingExposure) {
    {
        const Position p(START);
        EXPECT_EQ(p.ctx.king_exposure(Color::White), PackedScore(61, 7));
        EXPECT_EQ(p.ctx.king_exposure(Color::Black), PackedScore(-61, -7));
    }
    {
        // e1 with an own pawn on e2: 7 rook squares + 7 bishop squares, e2 excluded.
        // e8: 6 + 4 + 3 rook squares (down to the White pawn) + 7 bishop squares.
        const Position p("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
        EXPECT_EQ(p.ctx.king_exposure(Color::White), tables::KING_VIRTUAL_MOBILITY[14]);
        EXPECT_EQ(p.ctx.king_exposure(Color::Black), -tables::KING_VIRTUAL_MOBILITY[20]);
    }
}

TEST(Terms, PawnShield) {
    // Both colours: the mirror moves the shield to Black, whose term is negated.
    auto shield_term = [](const EvalContext& ctx) {
        return ctx.pawn_shield(Color::White) + ctx.pawn_shield(Color::Black);
    };
    // g1 with f2, g2 (near) and h3 (far).
    expect_term("6k1/8/8/8/8/7P/5PP1/6K1 w - - 0 1", shield_term, PackedScore(133, -60));
    // f1 and d1 are not shield squares.
    expect_term("6k1/8/8/8/8/7P/5PP1/5K2 w - - 0 1", shield_term, PackedScore());
    expect_term("6k1/8/8/8/8/8/2PPP3/3K4 w - - 0 1", shield_term, PackedScore());
    // b1 (queenside) with a2, b2 near and c3 far; the kingside pawns do not count.
    expect_term("6k1/8/8/8/8/2P5/PP3PPP/1K6 w - - 0 1", shield_term, PackedScore(133, -60));
    // e1 uses the kingside rows: f2, g2, h2 near, not d2/e2.
    expect_term("4k3/8/8/8/8/8/3PPPPP/4K3 w - - 0 1", shield_term, PackedScore(150, -75));
    // h2: near row f2..h2 even though the king stands on it; far row f3..h3.
    expect_term("6k1/8/8/8/8/6P1/5P1K/8 w - - 0 1", shield_term, PackedScore(83, -35));
    // The shield rows are not the king's neighbourhood: g1 with f3 (far) and c2 (other side).
    expect_term("6k1/8/8/8/8/5P2/2P5/6K1 w - - 0 1", shield_term, PackedScore(33, -10));
}

// -------------------------------------------------------------------- Pawns

TEST(Terms, PawnStructureTerms) {
    // Both colours: doubled_pawns(Black) is negated, as the mirror checks.
    auto doubled = [](const EvalContext& ctx) {
        return ctx.doubled_pawns(Color::White) + ctx.doubled_pawns(Color::Black);
    };
    auto passed = [](const EvalContext& ctx) { return ctx.passed_pawns(); };
    auto protected_ = [](const EvalContext& ctx) { return ctx.protected_pawns(); };
    auto phalanx = [](const EvalContext& ctx) { return ctx.phalanx_pawns(); };
    auto isolated = [](const EvalContext& ctx) { return ctx.isolated_pawns(); };

    // Three c-pawns: two doubled pawns.
    expect_term("4k3/8/8/8/2P5/2P5/2P5/4K3 w - - 0 1", doubled, PackedScore(-4, -28) * 2);
    expect_term("4k3/8/8/8/P1P5/P1P5/P1P5/4K3 w - - 0 1", doubled, PackedScore(-4, -28) * 4);
    expect_term("4k3/8/8/8/8/8/PPPPPPPP/4K3 w - - 0 1", doubled, PackedScore());

    // e6 passed; a Black pawn on d7 stops it (and is not passed itself); one on
    // c7 does not (and is passed: its table entry is subtracted).
    expect_term("4k3/8/4P3/8/8/8/8/4K3 w - - 0 1", passed, PackedScore(17, 112));
    expect_term("4k3/3p4/4P3/8/8/8/8/4K3 w - - 0 1", passed, PackedScore());
    expect_term("4k3/2p5/4P3/8/8/8/8/4K3 w - - 0 1", passed, PackedScore(17 + 16, 112 - 15));
    // A Black pawn behind it on f5 does not stop it either.
    EXPECT_TRUE(Position("4k3/8/4P3/5p2/8/8/8/4K3 w - - 0 1").ctx.pawn_structure.passed_pawns[0].contains(Square::E6));

    expect_term("4k3/8/8/8/3P4/2P5/8/4K3 w - - 0 1", protected_, PackedScore(22, 18));
    expect_term("4k3/8/8/8/8/2PPP3/8/4K3 w - - 0 1", phalanx, PackedScore(30, 21));
    expect_term("4k3/8/8/8/8/2PPP3/8/4K3 w - - 0 1", protected_, PackedScore());
    expect_term("4k3/8/8/8/8/8/P7/4K3 w - - 0 1", isolated, PackedScore(-10, -9));
    expect_term("4k3/8/8/1P6/8/8/P7/4K3 w - - 0 1", isolated, PackedScore());
}

TEST(Terms, Outposts) {
    auto knights = [](const EvalContext& ctx) { return ctx.knight_outposts(); };
    auto bishops = [](const EvalContext& ctx) { return ctx.bishop_outposts(); };
    expect_term("4k3/8/8/4N3/3P4/8/8/4K3 w - - 0 1", knights, PackedScore(51, 26));
    expect_term("4k3/5p2/8/4N3/3P4/8/8/4K3 w - - 0 1", knights, PackedScore());
    expect_term("4k3/8/8/4Np2/3P4/8/8/4K3 w - - 0 1", knights, PackedScore(51, 26));
    // An unprotected knight is no outpost.
    expect_term("4k3/8/8/4N3/8/8/8/4K3 w - - 0 1", knights, PackedScore());
    expect_term("4k3/8/8/3B4/2P5/8/8/4K3 w - - 0 1", bishops, PackedScore(56, -1));
    expect_term("4k3/8/8/3B4/2P5/8/8/4K3 w - - 0 1", knights, PackedScore());
}

// In the starting position every term cancels between the colours.
TEST(Terms, StartingPositionCancels) {
    const Position p(START);
    const auto& ctx = p.ctx;
    EXPECT_EQ(ctx.pawn_shield(Color::White), PackedScore(150, -75));
    EXPECT_EQ(ctx.pawn_shield(Color::Black), PackedScore(-150, 75));
    EXPECT_EQ(ctx.doubled_pawns(Color::White), PackedScore());
    EXPECT_EQ(ctx.passed_pawns(), PackedScore());
    EXPECT_EQ(ctx.protected_pawns(), PackedScore());
    EXPECT_EQ(ctx.phalanx_pawns(), PackedScore());
    EXPECT_EQ(ctx.isolated_pawns(), PackedScore());
    EXPECT_EQ(ctx.knight_outposts(), PackedScore());
    EXPECT_EQ(ctx.bishop_outposts(), PackedScore());
    EXPECT_EQ(ctx.position_terms(), PackedScore());
    const Bitboard w = ctx.pawn_structure.pawns[0];
    EXPECT_EQ((w & (w.step_east() | w.step_west())).count(), 8u);
}

}  // namespace
