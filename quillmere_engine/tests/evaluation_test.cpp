#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "eval_test_helpers.hpp"
#include "evaluation/evaluation.hpp"
#include "evaluation/packed_score.hpp"
#include "evaluation/phase.hpp"
#include "evaluation/tables.hpp"
#include "evaluation/terms.hpp"
#include "test_positions.hpp"

namespace {

using namespace quillmere_engine::evaluation;
using quillmere_core::board::Board;
using quillmere_core::board::Piece;
using quillmere_engine::Score;
using quillmere_engine_test::board_of;
using quillmere_engine_test::mirror_fen;

// ---------------------------------------------------------------- PackedScore

TEST(PackedScore, Encoding) {
    // The endgame part sits in the upper 32 bits and the middlegame part is added as a signed
    // number, so a negative middlegame part borrows one from the upper half. For (-4, -28) the
    // upper half holds -29 (0xFFFFFFE3), and for (-56, 1) it holds 0.
    static_assert(PackedScore(94, 149).value == 0x000000950000005E);
    static_assert(PackedScore(-56, 1).value == 0x00000000FFFFFFC8);
    static_assert(PackedScore(-4, -28).value == static_cast<std::int64_t>(0xFFFFFFE3FFFFFFFCull));

    // Mixed signs make sure that eg() gives the borrow back, and the pairs of two thousand million
    // come close to the 32-bit limits.
    const std::pair<std::int32_t, std::int32_t> pairs[] = {
        {0, 0}, {94, 149}, {-56, 1}, {-4, -28}, {1, -1}, {-1, 1}, {-1, -1}, {5000, -7000}, {-5000, 7000},
        {2'000'000'000, -2'000'000'000}, {-2'000'000'000, 2'000'000'000},
    };
    for (const auto& [mg, eg] : pairs) {
        const PackedScore p(mg, eg);
        EXPECT_EQ(p.mg(), mg) << mg << "," << eg;
        EXPECT_EQ(p.eg(), eg) << mg << "," << eg;
    }
}

TEST(PackedScore, ArithmeticActsOnBothParts) {
    const PackedScore a(10, -20);
    const PackedScore b(-30, 5);
    EXPECT_EQ(a + b, PackedScore(-20, -15));
    EXPECT_EQ(a - b, PackedScore(40, -25));
    EXPECT_EQ(-a, PackedScore(-10, 20));
    EXPECT_EQ(b * 3, PackedScore(-90, 15));
    EXPECT_EQ(b * -2, PackedScore(60, -10));
    // With both parts negative, the borrow in the packed value must still come out right after the
    // multiplication.
    EXPECT_EQ(PackedScore(-4, -28) * 2, PackedScore(-8, -56));
    PackedScore c;
    c += a;
    c -= b;
    EXPECT_EQ(c, PackedScore(40, -25));
}

// -------------------------------------------------------------------- Tapering

TEST(Taper, BlendsAndTruncatesTowardZero) {
    struct Case {
        std::int32_t mg, eg;
        std::uint32_t phase;
        std::int32_t expected;
    };
    // The expected value is (mg * phase + eg * (24 - phase)) / 24 in integer division. For (240,
    // 480) at phase 12 that is (2880 + 5760) / 24 = 360. The cases around 23 and 25 pin rounding
    // toward zero on both sides, which a shift or a floor would get wrong for negative sums.
    const Case cases[] = {
        {-7, 0, 24, -7},     // pure middlegame
        {0, -7, 24, 0},
        {100, -300, 0, -300},  // pure endgame
        {-23, 0, 1, 0},      // -23/24 truncates to 0
        {0, -1, 1, 0},       // -23/24 again, from the endgame side
        {-25, 0, 1, -1},     // -25/24 = -1
        {23, 0, 1, 0},
        {25, 0, 1, 1},
        {240, 480, 12, 360},
        {0, 3, 32, -1},      // phase 32: eg weight -8, -24/24
        {24, 3, 32, 31},     // (32*24 - 8*3) / 24 = 744/24
    };
    for (const auto& c : cases) {
        EXPECT_EQ(taper(PackedScore(c.mg, c.eg), c.phase), Score(c.expected))
            << c.mg << "," << c.eg << " @ " << c.phase;
    }
}

TEST(Phase, WeightsIgnoreColour) {
    const std::pair<Piece, std::uint32_t> cases[] = {
        {Piece::WhitePawn, 0}, {Piece::WhiteKnight, 1}, {Piece::WhiteBishop, 1}, {Piece::WhiteRook, 2},
        {Piece::WhiteQueen, 4}, {Piece::WhiteKing, 0}, {Piece::BlackPawn, 0}, {Piece::BlackKnight, 1},
        {Piece::BlackBishop, 1}, {Piece::BlackRook, 2}, {Piece::BlackQueen, 4}, {Piece::BlackKing, 0},
    };
    // One object is used for all pieces, so each call is checked twice: for the weight it returns
    // and for the running total it leaves.
    phase::Phase total;
    std::uint32_t sum = 0;
    for (const auto& [piece, weight] : cases) {
        EXPECT_EQ(total.apply_phase(piece), weight);
        sum += weight;
        EXPECT_EQ(total.value, sum);
    }
}

// ------------------------------------------------------------ Whole positions

constexpr std::string_view START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

TEST(Evaluation, StartingPositionIsZeroAtFullPhase) {
    const Board board = board_of(START);
    // Phase 24 is the full set of both sides: eight minor pieces at 1, four rooks at 2 and two
    // queens at 4.
    EXPECT_EQ(evaluate_for_white_ex(board), (EvalResult{Score(0), 24}));
    EXPECT_EQ(evaluate_ex(board), (EvalResult{Score(0), 24}));
    EXPECT_EQ(evaluate_packed_for_white(board).total, PackedScore(0, 0));
}

TEST(Evaluation, PhaseCountsPromotedPieces) {
    // Two extra White queens (from promoted a- and b-pawns): 24 + 2 * 4.
    const Board board = board_of("rnbqkbnr/pppppppp/8/8/8/QQ6/2PPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_EQ(evaluate_for_white_ex(board).phase, 32u);
    const PackedEval packed = evaluate_packed_for_white(board);
    // The phase is not capped at 24, so the endgame weight becomes 24 - 32 = -8 here.
    EXPECT_EQ(evaluate_for_white(board), Score((32 * packed.total.mg() - 8 * packed.total.eg()) / 24));
}

TEST(Evaluation, KingsAndPawnsUseTheEndgameSum) {
    const char* fens[] = {
        "8/8/1p2k1p1/3p3p/1p1P1P1P/1P2PK2/8/8 w - - 3 54",
        "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1",
        "8/5k2/8/8/8/8/8/K7 b - - 0 1",
        "8/pp3k2/8/8/8/8/5PPP/6K1 w - - 0 1",
    };
    for (const char* fen : fens) {
        const Board board = board_of(fen);
        const PackedEval packed = evaluate_packed_for_white(board);
        EXPECT_EQ(packed.phase, 0u) << fen;
        // At phase 0 the middlegame weight is zero and the endgame weight is 24/24, so the score
        // is the endgame sum exactly, with no rounding.
        EXPECT_EQ(evaluate_for_white_ex(board), (EvalResult{Score(packed.total.eg()), 0})) << fen;
    }
}

// Totals computed by hand, term by term, for tiny positions.
TEST(Evaluation, HandComputedTotals) {
    {
        // Ke1, Pe2 against Ke8.
        //   pawn e2: material (94,149) + table (-6,8); passed (4,-11); isolated (-10,-9)
        //   king e1 table (-81,-14); king e8 reads the same rank-1 entry, subtracted
        //   Black king on a semi-open file: (-22,26), subtracted
        //   king exposure: White 14 squares (-38,23); Black 20 squares (-68,2), subtracted
        //   no shield pawns on f2-h3 / f7-h6
        const Board board = board_of("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
        const PackedEval packed = evaluate_packed_for_white(board);
        // The two king table entries cancel. Middlegame: 82 for the pawn, 22 for the Black king's
        // file, 30 for exposure. Endgame: 137 - 26 + 21.
        EXPECT_EQ(packed.total, PackedScore(134, 132));
        EXPECT_EQ(packed.phase, 0u);
        EXPECT_EQ(evaluate_for_white(board), Score(132));
    }
    {
        // Ra1, Ke1 against Ke8, phase 2.
        //   rook a1: material (585,821) + table (11,39); open file (46,10);
        //     mobility 10 (a2-a8, b1-d1; e1 is own) (14,17); no zone attacks
        //   king e1 table (-81,-14), open file (-84,7); king e8 the same entry
        //     and open file, both subtracted
        //   king exposure: White 20 squares (-68,2); Black 21 squares (-69,-3), subtracted
        //   total (657,892): (2*657 + 22*892) / 24 = 20938 / 24 = 872
        const Board board = board_of("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
        const PackedEval packed = evaluate_packed_for_white(board);
        // King tables and king files cancel, which leaves the rook's (656, 887) plus an exposure
        // difference of (1, 5).
        EXPECT_EQ(packed.total, PackedScore(657, 892));
        EXPECT_EQ(packed.phase, 2u);
        EXPECT_EQ(evaluate_for_white_ex(board), (EvalResult{Score(872), 2}));
        // The same placement with Black to move turns the sign but keeps the phase.
        EXPECT_EQ(evaluate_ex(board_of("4k3/8/8/8/8/8/8/R3K3 b - - 0 1")), (EvalResult{Score(-872), 2}));
    }
}

// The White view depends on the placement alone.
TEST(Evaluation, IgnoresSideToMoveCastlingAndEnPassant) {
    // Both boards have the same placement and differ in every other FEN field.
    const Board a = board_of("rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3");
    const Board b = board_of("rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR b - - 7 9");
    EXPECT_EQ(evaluate_for_white_ex(a), evaluate_for_white_ex(b));
    EXPECT_EQ(evaluate(b), -evaluate_for_white(b));
    EXPECT_EQ(evaluate(a), evaluate_for_white(a));
}

// Swapping the colours must negate White's view and leave the phase alone. The caller's position
// may have either side to move, so both branches of the mover's view get exercised over a set of
// boards.
void expect_mirror_symmetry(const Board& board) {
    const std::string fen = board.fen();
    const Board mirrored = board_of(mirror_fen(fen));
    SCOPED_TRACE(fen);
    const EvalResult white = evaluate_for_white_ex(board);
    const EvalResult mirrored_white = evaluate_for_white_ex(mirrored);
    EXPECT_EQ(mirrored_white.score, -white.score);
    EXPECT_EQ(mirrored_white.phase, white.phase);
    // Compared before tapering, since blending and rounding could hide an error in one of the two
    // parts.
    EXPECT_EQ(evaluate_packed_for_white(mirrored).total, -evaluate_packed_for_white(board).total);
    // The mirror also passes the move to the other side, so the mover sees the same position and
    // the score keeps its sign.
    EXPECT_EQ(evaluate_ex(mirrored), evaluate_ex(board));
    EXPECT_EQ(evaluate(board), board.to_move == quillmere_core::board::Color::White ? white.score : -white.score);
}

TEST(Evaluation, ColourMirrorOfBenchmarkPositions) {
    for (const std::string_view fen : quillmere_test::BENCH_FENS) {
        expect_mirror_symmetry(board_of(fen));
    }
}

TEST(Evaluation, ColourMirrorOfRandomPlayouts) {
    const auto boards = quillmere_test::random_playout_boards(0x5eed'e7a1, 6, 60);
    // Guards against a short or empty list, with which the loop below would pass while checking
    // little or nothing.
    ASSERT_EQ(boards.size(), 300u);
    for (const Board& board : boards) {
        expect_mirror_symmetry(board);
    }
}

TEST(Evaluation, SelfMirroredPositionsAreZero) {
    const char* fens[] = {
        "r1bqkb1r/pppp1ppp/2n2n2/4p3/4P3/2N2N2/PPPP1PPP/R1BQKB1R w KQkq - 4 4",
        "4k3/pp4pp/8/8/8/8/PP4PP/4K3 w - - 0 1",
    };
    for (const char* fen : fens) {
        // Confirms that the placement really is its own mirror before a zero is expected from it.
        // Only the first field is compared, because mirroring always changes the side to move.
        ASSERT_EQ(mirror_fen(fen).substr(0, mirror_fen(fen).find(' ')),
                  std::string(fen).substr(0, std::string(fen).find(' ')));
        EXPECT_EQ(evaluate_for_white(board_of(fen)), Score(0)) << fen;
    }
}

// The driver adds, per piece, material + table + the per-piece terms, and
// then the position-wide terms; recomputed here from the term routines with
// a plain loop over the pieces.
TEST(Evaluation, DriverSumsEveryTerm) {
    for (const std::string_view fen : quillmere_test::BENCH_FENS) {
        const Board board = board_of(fen);
        const EvalContext ctx(board);
        PackedScore total = ctx.position_terms();
        std::uint32_t phase = 0;
        for (const auto& [piece, square] : board.pieces()) {
            const auto type = quillmere_core::board::type_of(piece);
            const auto color = quillmere_core::board::color_of(piece);
            // XOR with 56 flips the rank and keeps the file, so a White king on e1 and a Black
            // king on e8 read the same table entry.
            const unsigned index = quillmere_core::board::index_of(square) ^ (color == Color::White ? 56 : 0);
            const std::size_t t = tables::type_index(type);
            const PackedScore own = tables::MATERIAL[t] + tables::PIECE_SQUARE_TABLES[t][index];
            // Material and table values are from the owner's view, so Black's are negated here.
            total += color == Color::White ? own : -own;
            // Added without a sign change for either colour, so piece_terms must already return
            // its value from White's view.
            total += ctx.piece_terms(color, type, square);
            // Both colours add to the phase, and the sum is left uncapped to match the driver.
            phase += phase::Phase::weight(type);
        }
        const PackedEval packed = evaluate_packed_for_white(board);
        EXPECT_EQ(packed.total, total) << fen;
        EXPECT_EQ(packed.phase, phase) << fen;
    }
}

}  // namespace

// ----------------------------------------------------------------- Pawn cache

namespace {

// The cached evaluation is the evaluation: on positions of many pawn
// structures, probed twice each so that the second pass finds entries that
// other structures have replaced in between as well as ones that stayed.
TEST(PawnCache, CachedEvaluationIsTheEvaluation) {
    PawnCache cache;
    const auto boards = quillmere_test::random_playout_boards(25, 40, 80);
    for (int pass = 0; pass < 2; ++pass) {
        for (const Board& board : boards) {
            ASSERT_EQ(evaluate_packed_for_white(board, cache), evaluate_packed_for_white(board));
            ASSERT_EQ(evaluate(board, cache), evaluate(board));
        }
    }
    EXPECT_EQ(cache.probes(), 4 * boards.size());
    EXPECT_GT(cache.hits(), boards.size());
}

// Two pawn structures that share a slot: each replaces the other, and
// neither is ever taken for the other. With no pawns at all the fresh cache
// already holds the answer.
TEST(PawnCache, StructuresSharingASlotAreToldApart) {
    const Board first = board_of("4k3/pppp4/8/8/8/8/PPPP4/4K3 w - - 0 1");
    const Bitboard white = first.placement.of(Color::White, PieceType::Pawn);
    const Bitboard black = first.placement.of(Color::Black, PieceType::Pawn);
    // Another black pawn set of the same slot, found by trying the squares
    // of ranks 3 to 6 in turn.
    std::string second_fen;
    for (std::uint64_t bits = 1; bits < (std::uint64_t{1} << 32) && second_fen.empty(); ++bits) {
        const Bitboard other(bits << 16);
        if (other != black && PawnCache::index_of(white, other) == PawnCache::index_of(white, black) &&
            other.count() <= 8) {
            std::string rows[8];
            for (unsigned rank = 0; rank < 8; ++rank) {
                for (unsigned file = 0; file < 8; ++file) {
                    const unsigned s = rank * 8 + file;
                    char c = '1';
                    if (other.bits >> s & 1) c = 'p';
                    if (white.bits >> s & 1) c = 'P';
                    if (s == 4) c = 'K';
                    if (s == 60) c = 'k';
                    rows[rank] += c;
                }
            }
            for (int rank = 7; rank >= 0; --rank) {
                second_fen += rows[rank] + (rank ? "/" : "");
            }
            second_fen += " w - - 0 1";
        }
    }
    ASSERT_FALSE(second_fen.empty());
    const Board second = board_of(second_fen);
    ASSERT_NE(evaluate(first), evaluate(second)) << second_fen;
    PawnCache cache;
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(evaluate(first, cache), evaluate(first)) << round;
        EXPECT_EQ(evaluate(second, cache), evaluate(second)) << round << " " << second_fen;
    }
    EXPECT_EQ(cache.hits(), 0u);
    const Board bare = board_of("4k3/8/8/8/8/8/8/4KQ2 w - - 0 1");
    EXPECT_EQ(evaluate(bare, cache), evaluate(bare));
    EXPECT_EQ(cache.hits(), 1u);
}

}  // namespace
