#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "board/board.hpp"
#include "board/move_repr.hpp"
#include "board/uci_move.hpp"
#include "move_gen/move_generator.hpp"
#include "move_gen/move_list.hpp"
#include "test_positions.hpp"

using namespace quillmere_core::board;
using quillmere_core::move_gen::MoveGenFlags;
using quillmere_core::move_gen::MoveGenResult;
using quillmere_core::move_gen::MoveList;
using quillmere_test::parse_fen_or_die;

namespace {

std::string uci(Move move) { return to_string(move.to_uci()); }

std::vector<std::string> uci_texts(const MoveList& moves) {
    std::vector<std::string> texts;
    for (const Move move : moves) {
        texts.push_back(uci(move));
    }
    return texts;
}

// Moves in the packed-move debug form ("Pe2-e4;d"), which shows the moving
// and captured pieces and the flags as well as the squares.
std::vector<std::string> described(const MoveList& moves) {
    std::vector<std::string> texts;
    for (const Move move : moves) {
        texts.push_back(debug_string(move));
    }
    return texts;
}

std::vector<std::string> from_square(const MoveList& moves, Square from) {
    std::vector<std::string> texts;
    for (const Move move : moves) {
        if (move.from() == from) {
            texts.push_back(debug_string(move));
        }
    }
    return texts;
}

std::vector<std::string> castles(const MoveList& moves) {
    std::vector<std::string> texts;
    for (const Move move : moves) {
        if (move.is_castle()) {
            texts.push_back(uci(move));
        }
    }
    return texts;
}

struct Generated {
    MoveList moves;
    MoveGenResult meta;
};

Generated generate(std::string_view fen, MoveGenFlags flags = MoveGenFlags::ALL) {
    const Board board = parse_fen_or_die(fen);
    Generated out;
    out.meta = board.legal_moves_ex(flags, out.moves);
    return out;
}

}  // namespace

TEST(MoveGenerator, StartingPositionInGeneratorOrder) {
    const auto [moves, meta] = Board::starting_position().legal_moves_and_meta();
    EXPECT_EQ(described(moves),
              (std::vector<std::string>{"Pa2-a3",   "Pb2-b3",   "Pc2-c3",   "Pd2-d3",   "Pe2-e3",   "Pf2-f3",
                                        "Pg2-g3",   "Ph2-h3",   "Pa2-a4;d", "Pb2-b4;d", "Pc2-c4;d", "Pd2-d4;d",
                                        "Pe2-e4;d", "Pf2-f4;d", "Pg2-g4;d", "Ph2-h4;d", "Nb1-a3",   "Nb1-c3",
                                        "Ng1-f3",   "Ng1-h3"}));
    EXPECT_EQ(meta.checkers, 0u);
    EXPECT_FALSE(meta.en_passant_generated);
    EXPECT_EQ(Board::starting_position().legal_moves(), moves);
}

// Within one piece the quiet moves come first, then the captures, each in
// increasing square order; promotions come as queen, knight, rook, bishop.
TEST(MoveGenerator, OrderWithinPiecesAndPromotions) {
    const auto all = generate("r3k3/1P6/8/8/8/8/8/4K2N w - - 0 1");
    EXPECT_EQ(described(all.moves),
              (std::vector<std::string>{"Ke1-d1",     "Ke1-f1",     "Ke1-d2",     "Ke1-e2",    "Ke1-f2",
                                        "Pb7-b8=Q",   "Pb7-b8=N",   "Pb7-b8=R",   "Pb7-b8=B",  "Pb7xra8=Q",
                                        "Pb7xra8=N",  "Pb7xra8=R",  "Pb7xra8=B",  "Nh1-f2",    "Nh1-g3"}));

    // Black: captures towards the h-file (from the lower origin square
    // first) come before captures towards the a-file.
    const auto black = generate("4k3/8/8/8/8/8/1p6/R1N3K1 b - - 0 1");
    EXPECT_EQ(from_square(black.moves, Square::B2),
              (std::vector<std::string>{"pb2-b1=q", "pb2-b1=n", "pb2-b1=r", "pb2-b1=b", "pb2xNc1=q", "pb2xNc1=n",
                                        "pb2xNc1=r", "pb2xNc1=b", "pb2xRa1=q", "pb2xRa1=n", "pb2xRa1=r",
                                        "pb2xRa1=b"}));
    // Rook with quiet moves then its captures.
    const auto rook = generate("4k3/8/8/8/8/p7/8/R3K3 w - - 0 1");
    EXPECT_EQ(from_square(rook.moves, Square::A1),
              (std::vector<std::string>{"Ra1-b1", "Ra1-c1", "Ra1-d1", "Ra1-a2", "Ra1xpa3"}));
}

TEST(MoveGenerator, CapturesAloneAndQuietMovesAlone) {
    EXPECT_TRUE(generate(Board::starting_position().fen(), MoveGenFlags::GEN_CAPTURES).moves.empty());

    // Only the capturing promotions, never the pushes or king steps.
    const auto captures = generate("r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", MoveGenFlags::GEN_CAPTURES);
    EXPECT_EQ(uci_texts(captures.moves), (std::vector<std::string>{"b7a8q", "b7a8n", "b7a8r", "b7a8b"}));

    const auto quiet = generate("r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", MoveGenFlags::GEN_QUIET_MOVES);
    EXPECT_EQ(uci_texts(quiet.moves), (std::vector<std::string>{"e1d1", "e1f1", "e1d2", "e1e2", "e1f2", "b7b8q",
                                                                "b7b8n", "b7b8r", "b7b8b"}));

    // Castling is a quiet move; en passant counts for both selections since
    // its landing square is empty.
    const char* castle_and_ep = "r3k2r/8/8/3pP3/8/8/P6P/R3K2R w KQkq d6 0 1";
    const auto ep_captures = generate(castle_and_ep, MoveGenFlags::GEN_CAPTURES);
    EXPECT_EQ(uci_texts(ep_captures.moves), (std::vector<std::string>{"e5d6"}));
    EXPECT_TRUE(ep_captures.meta.en_passant_generated);
    const auto ep_quiet = generate(castle_and_ep, MoveGenFlags::GEN_QUIET_MOVES);
    EXPECT_EQ(castles(ep_quiet.moves), (std::vector<std::string>{"e1g1", "e1c1"}));
    EXPECT_EQ(std::count(ep_quiet.moves.begin(), ep_quiet.moves.end(), ep_captures.moves[0]), 1);
    EXPECT_TRUE(ep_quiet.meta.en_passant_generated);
}

// Over many game positions, captures alone are exactly the captures of the
// full list and quiet moves alone exactly its non-captures, in the same
// order; the generator appends to the list it is given.
TEST(MoveGenerator, FlagsSplitTheFullListInOrder) {
    for (const Board& board : quillmere_test::random_playout_boards(7, 4, 60)) {
        SCOPED_TRACE(board.fen());
        const auto [all, meta] = board.legal_moves_and_meta();
        MoveList expected_captures;
        MoveList expected_quiet;
        for (const Move move : all) {
            (move.is_capture() ? expected_captures : expected_quiet).push(move);
        }

        MoveList captures;
        EXPECT_EQ(board.legal_moves_ex(MoveGenFlags::GEN_CAPTURES, captures), meta);
        EXPECT_EQ(captures, expected_captures);

        MoveList quiet;
        EXPECT_EQ(board.legal_moves_ex(MoveGenFlags::GEN_QUIET_MOVES, quiet).checkers, meta.checkers);
        MoveList quiet_without_ep;
        for (const Move move : quiet) {
            if (!move.is_en_passant()) {
                quiet_without_ep.push(move);
            }
        }
        EXPECT_EQ(quiet_without_ep, expected_quiet);

        MoveList both = captures;
        board.legal_moves_ex(MoveGenFlags::GEN_QUIET_MOVES, both);
        ASSERT_EQ(both.size(), captures.size() + quiet.size());
        EXPECT_TRUE(std::equal(quiet.begin(), quiet.end(), both.begin() + captures.size()));
    }
}

TEST(MoveGenerator, SingleSlidingCheckAllowsOnlyEvasions) {
    // Rook a4 checks the king on e4: the king may not stay on the rank (f4
    // lies behind it on the checking line), the knight and the bishop may
    // capture the rook, and the bishop may block on c4.
    const auto [moves, meta] = generate("6k1/8/8/1B6/r3K3/2N5/8/8 w - - 0 1");
    EXPECT_EQ(meta.checkers, 1u);
    EXPECT_EQ(described(moves), (std::vector<std::string>{"Ke4-d3", "Ke4-e3", "Ke4-f3", "Ke4-d5", "Ke4-e5",
                                                          "Ke4-f5", "Nc3xra4", "Bb5-c4", "Bb5xra4"}));

    // A knight check can only be met by the king or by taking the knight:
    // no castling, no interposition.
    const auto knight = generate("4k3/8/8/8/8/3n4/8/R3K2R w KQ - 0 1");
    EXPECT_EQ(knight.meta.checkers, 1u);
    EXPECT_EQ(uci_texts(knight.moves), (std::vector<std::string>{"e1d1", "e1f1", "e1d2", "e1e2"}));
}

TEST(MoveGenerator, DoubleCheckLeavesOnlyKingMoves) {
    // Rook e8 and knight d3 both check; the rook on a3 could otherwise take
    // the knight or block on e3.
    const auto [moves, meta] = generate("4r1k1/8/8/8/8/R2n4/8/4K3 w - - 0 1");
    EXPECT_EQ(meta.checkers, 2u);
    EXPECT_FALSE(meta.en_passant_generated);
    EXPECT_EQ(described(moves), (std::vector<std::string>{"Ke1-d1", "Ke1-f1", "Ke1-d2"}));
}

TEST(MoveGenerator, MateAndStalemateReportChecks) {
    const auto mate = generate("rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3");
    EXPECT_TRUE(mate.moves.empty());
    EXPECT_EQ(mate.meta.checkers, 1u);
    const auto stalemate = generate("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    EXPECT_TRUE(stalemate.moves.empty());
    EXPECT_EQ(stalemate.meta.checkers, 0u);
}

struct PinCase {
    const char* name;
    const char* fen;
    Square pinned;
    std::vector<std::string> moves;  // of the pinned piece, in order
};

class MoveGenPins : public testing::TestWithParam<PinCase> {};

TEST_P(MoveGenPins, MovesOnlyAlongThePin) {
    const PinCase& c = GetParam();
    EXPECT_EQ(from_square(generate(c.fen).moves, c.pinned), c.moves);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MoveGenPins,
    testing::Values(
        PinCase{"KnightOnFile", "4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", Square::E2, {}},
        PinCase{"KnightOnDiagonal", "4k3/8/8/8/8/2b5/3N4/4K3 w - - 0 1", Square::D2, {}},
        PinCase{"RookOnFile",
                "4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1",
                Square::E2,
                {"Re2-e3", "Re2-e4", "Re2-e5", "Re2-e6", "Re2xre7"}},
        PinCase{"RookOnDiagonal", "4k3/8/8/8/8/2b5/3R4/4K3 w - - 0 1", Square::D2, {}},
        PinCase{"BishopOnRank", "7k/8/8/8/8/8/8/KB4r1 w - - 0 1", Square::B1, {}},
        PinCase{"BishopOnDiagonal", "7k/8/8/8/3b4/8/1B6/K7 w - - 0 1", Square::B2, {"Bb2-c3", "Bb2xbd4"}},
        PinCase{"QueenOnDiagonal", "7k/8/8/8/3q4/8/1Q6/K7 w - - 0 1", Square::B2, {"Qb2-c3", "Qb2xqd4"}},
        PinCase{"QueenOnRank", "7k/8/8/8/8/8/8/KQ4r1 w - - 0 1", Square::B1,
                {"Qb1-c1", "Qb1-d1", "Qb1-e1", "Qb1-f1", "Qb1xrg1"}},
        PinCase{"PawnOnFilePushes", "4k3/4r3/8/8/8/8/4P3/4K3 w - - 0 1", Square::E2, {"Pe2-e3", "Pe2-e4;d"}},
        PinCase{"PawnOnRank", "8/8/8/8/8/8/K3P2r/7k w - - 0 1", Square::E2, {}},
        PinCase{"PawnOnDiagonalTakesPinner", "7k/8/8/8/8/2b5/1P6/K7 w - - 0 1", Square::B2, {"Pb2xbc3"}},
        PinCase{"PawnOnDiagonalOtherCapture", "7k/8/8/8/8/p1b5/1P6/K7 w - - 0 1", Square::B2, {"Pb2xbc3"}},
        PinCase{"BlackRookOnFile",
                "4k3/4r3/8/8/8/8/8/4RK2 b - - 0 1",
                Square::E7,
                {"re7-e2", "re7-e3", "re7-e4", "re7-e5", "re7-e6", "re7xRe1"}}),
    [](const testing::TestParamInfo<PinCase>& test) { return std::string(test.param.name); });

struct EnPassantCase {
    const char* name;
    const char* fen;
    const char* capture;  // the en passant capture looked for
    bool produced;
};

class MoveGenEnPassant : public testing::TestWithParam<EnPassantCase> {};

TEST_P(MoveGenEnPassant, ProducedOnlyWhenLegal) {
    const EnPassantCase& c = GetParam();
    const auto [moves, meta] = generate(c.fen);
    const auto found = std::find_if(moves.begin(), moves.end(), [&](Move m) { return m.is_en_passant(); });
    EXPECT_EQ(meta.en_passant_generated, c.produced);
    if (!c.produced) {
        EXPECT_EQ(found, moves.end()) << debug_string(*found);
        return;
    }
    ASSERT_NE(found, moves.end());
    EXPECT_EQ(uci(*found), c.capture);
    EXPECT_TRUE(found->is_capture());
    EXPECT_EQ(type_of(found->captured()), PieceType::Pawn);
    EXPECT_EQ(std::count_if(moves.begin(), moves.end(), [](Move m) { return m.is_en_passant(); }), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MoveGenEnPassant,
    testing::Values(
        // Both pawns leave the fifth rank, exposing the king to the rook.
        EnPassantCase{"PinnedAlongRank", "8/8/8/KPp4r/8/8/8/7k w - c6 0 1", "b5c6", false},
        EnPassantCase{"RookOffTheRank", "8/8/7r/KPp5/8/8/8/7k w - c6 0 1", "b5c6", true},
        EnPassantCase{"BlackPinnedAlongRank", "7K/8/8/8/kpP4R/8/8/8 b - c3 0 1", "b4c3", false},
        EnPassantCase{"BlackRookOffTheRank", "7K/8/8/8/kpP5/7R/8/8 b - c3 0 1", "b4c3", true},
        // The pawn that just advanced gives check and is taken.
        EnPassantCase{"CapturesCheckingPawn", "4k3/8/8/3pP3/4K3/8/8/8 w - d6 0 1", "e5d6", true},
        EnPassantCase{"BlackCapturesCheckingPawn", "8/8/8/5k2/4Pp2/8/8/4K3 b - e3 0 1", "f4e3", true},
        // A pawn pinned on a diagonal may take en passant along the pin only.
        EnPassantCase{"DiagonalPinAlongLine", "4k2b/8/8/4Pp2/8/8/8/K7 w - f6 0 1", "e5f6", true},
        EnPassantCase{"DiagonalPinOffLine", "4k2b/8/8/3pP3/8/8/8/K7 w - d6 0 1", "e5d6", false},
        // Landing on the checking line blocks the check, along a diagonal
        // or along the king's rank.
        EnPassantCase{"BlocksDiagonalCheck", "4kb2/8/8/3pP3/8/K7/8/8 w - d6 0 1", "e5d6", true},
        EnPassantCase{"BlackBlocksDiagonalCheck", "8/8/7k/8/3pP3/8/8/2B1K3 b - e3 0 1", "d4e3", true},
        EnPassantCase{"BlocksRankCheck", "8/8/r4K2/4pP2/8/8/8/4k3 w - e6 0 1", "f5e6", true},
        EnPassantCase{"BlackBlocksRankCheck", "8/8/8/8/4Pp2/R4k2/8/4K3 b - e3 0 1", "f4e3", true},
        // Set-up positions: no pawn behind the square, something else there,
        // the landing square taken, or the captured pawn shielding the king.
        EnPassantCase{"NoPawnBehindSquare", "4k3/8/8/3P4/8/8/8/4K3 w - c6 0 1", "d5c6", false},
        EnPassantCase{"KnightBehindSquare", "4k3/8/8/2nP4/8/8/8/4K3 w - c6 0 1", "d5c6", false},
        EnPassantCase{"LandingSquareOccupied", "4k3/8/2n5/2pP4/8/8/8/4K3 w - c6 0 1", "d5c6", false},
        EnPassantCase{"CapturedPawnShieldsDiagonal", "4k3/4b3/8/2pP4/8/K7/8/8 w - c6 0 1", "d5c6", false},
        // Squares no double step can have made: the wrong rank for the side
        // to move, or the square the pawn would have come from is taken.
        EnPassantCase{"SquareOnTheLastRank", "k7/1pP5/8/8/8/8/8/K7 w - b8 0 1", "c7b8", false},
        EnPassantCase{"SquareOnTheOwnSide", "4k3/8/8/8/8/8/3Pp3/4K3 w - e3 0 1", "d2e3", false},
        EnPassantCase{"OriginSquareOccupied", "4k3/4n3/8/3Pp3/8/8/8/4K3 w - e6 0 1", "d5e6", false},
        EnPassantCase{"NoCapturingPawn", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "", false}),
    [](const testing::TestParamInfo<EnPassantCase>& test) { return std::string(test.param.name); });

TEST(MoveGenerator, EnPassantMoveFields) {
    const auto [moves, meta] = generate("4k3/8/8/3pP3/4K3/8/8/8 w - d6 0 1");
    EXPECT_EQ(meta.checkers, 1u);
    EXPECT_EQ(described(moves), (std::vector<std::string>{"Ke4-d3", "Ke4-e3", "Ke4-f3", "Ke4-d4", "Ke4-f4",
                                                          "Ke4-f5", "Ke4xpd5", "Pe5xpd6;e"}));
    // With captures alone, the checking pawn can still be taken en passant.
    const auto captures = generate("4k3/8/8/3pP3/4K3/8/8/8 w - d6 0 1", MoveGenFlags::GEN_CAPTURES);
    EXPECT_EQ(uci_texts(captures.moves), (std::vector<std::string>{"e4d5", "e5d6"}));
    EXPECT_TRUE(captures.meta.en_passant_generated);
}

struct CastlingCase {
    const char* name;
    const char* fen;
    std::vector<std::string> castles;
};

class MoveGenCastling : public testing::TestWithParam<CastlingCase> {};

TEST_P(MoveGenCastling, ProducedOnlyWhenAllowed) {
    EXPECT_EQ(castles(generate(GetParam().fen).moves), GetParam().castles);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MoveGenCastling,
    testing::Values(
        CastlingCase{"BothSides", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", {"e1g1", "e1c1"}},
        CastlingCase{"BlackBothSides", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", {"e8g8", "e8c8"}},
        CastlingCase{"InCheck", "r3k2r/8/8/8/8/3n4/8/R3K2R w KQkq - 0 1", {}},
        CastlingCase{"ThroughAttackedF1", "4kr2/8/8/8/8/8/8/R3K2R w KQ - 0 1", {"e1c1"}},
        CastlingCase{"OntoAttackedG1", "4k1r1/8/8/8/8/8/8/R3K2R w KQ - 0 1", {"e1c1"}},
        CastlingCase{"ThroughAttackedD1", "3rk3/8/8/8/8/8/8/R3K2R w KQ - 0 1", {"e1g1"}},
        CastlingCase{"OntoAttackedC1", "2r1k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", {"e1g1"}},
        CastlingCase{"AttackedEmptyB1", "1r2k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", {"e1g1", "e1c1"}},
        CastlingCase{"BlackThroughAttackedF8", "r3k2r/8/8/8/8/8/8/4KR2 b kq - 0 1", {"e8c8"}},
        CastlingCase{"OwnPieceOnB1", "4k3/8/8/8/8/8/8/RN2K2R w KQ - 0 1", {"e1g1"}},
        CastlingCase{"OwnPieceOnF1", "4k3/8/8/8/8/8/8/R3KB1R w KQ - 0 1", {"e1c1"}},
        CastlingCase{"EnemyPieceOnG1", "4k3/8/8/8/8/8/8/R3K1nR w KQ - 0 1", {"e1c1"}},
        CastlingCase{"NoRookOnA1", "4k3/8/8/8/8/8/8/4K2R w KQ - 0 1", {"e1g1"}},
        CastlingCase{"KnightInRookCorner", "4k3/8/8/8/8/8/8/N3K2R w KQ - 0 1", {"e1g1"}},
        CastlingCase{"KingsideRightOnly", "r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1", {"e1g1"}},
        CastlingCase{"NoWhiteRights", "r3k2r/8/8/8/8/8/8/R3K2R w kq - 0 1", {}},
        // Rights a FEN claims while the king is away from its home square.
        CastlingCase{"KingOnG1", "4k3/8/8/8/8/8/8/6KR w K - 0 1", {}},
        CastlingCase{"KingOnD1", "4k3/8/8/8/8/8/8/R2K3R w KQ - 0 1", {}},
        CastlingCase{"BlackKingOnF8", "r4k1r/8/8/8/8/8/8/4K3 b kq - 0 1", {}}),
    [](const testing::TestParamInfo<CastlingCase>& test) { return std::string(test.param.name); });

TEST(MoveGenerator, CastlingMoveFields) {
    const auto [moves, meta] = generate("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1");
    ASSERT_GE(moves.size(), 2u);
    // Castling comes last: kingside, then queenside.
    EXPECT_EQ(debug_string(moves[moves.size() - 2]), "ke8-g8;c");
    EXPECT_EQ(debug_string(moves[moves.size() - 1]), "ke8-c8;c");
    EXPECT_EQ(meta.checkers, 0u);
}

// The FEN reader refuses material that could overflow a move list, but a
// board built square by square is not checked: the generator then stops the
// program rather than write past the list.
TEST(MoveGeneratorDeathTest, MoreMovesThanTheListHoldsStops) {
    const auto placement = parse_board_repr(
        "QQQQQQpk"
        "Q....Qpp"
        "Q.....QQ"
        "Q......Q"
        "Q......Q"
        "Q......Q"
        ".Q....QQ"
        "KQQQQQQ.");
    std::array<Piece, 64> squares{};
    for (unsigned s = 0; s < 64; ++s) {
        squares[s] = placement.piece_at(square_at(s));
    }
    const Board board = Board::from_squares(squares, Color::White, Castling::NONE, std::nullopt, 0, 1);
    EXPECT_DEATH((void)board.legal_moves(), "move list overflow");
}

// The counting generator must count exactly the moves the listing one
// writes, for every selection of moves, in quiet and in sharp positions.
TEST(MoveCounter, CountsWhatTheGeneratorLists) {
    using quillmere_core::move_gen::MoveCounter;
    using quillmere_core::move_gen::MoveGenerator;
    auto boards = quillmere_test::random_playout_boards(99, 6, 80);
    for (const char* fen : {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                            "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
                            "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
                            "4k3/8/8/2KPp2r/8/8/8/8 w - e6 0 1",
                            "3Q4/1Q4Q1/4Q3/2Q4R/Q4Q2/3Q4/1Q4Rp/1K1BBNNk w - - 0 1"}) {
        boards.push_back(parse_fen_or_die(fen));
    }
    std::size_t checked = 0;
    for (const Board& board : boards) {
        for (const MoveGenFlags flags : {MoveGenFlags::ALL, quillmere_core::move_gen::GEN_CAPTURES,
                                         quillmere_core::move_gen::GEN_QUIET_MOVES}) {
            MoveList list;
            const MoveGenResult listed =
                MoveGenerator(board.placement, board.to_move, board.en_passant, board.castling, flags, list)
                    .legal_moves();
            MoveCounter counter(board.placement, board.to_move, board.en_passant, board.castling, flags);
            const MoveGenResult counted = counter.legal_moves();
            ASSERT_EQ(counter.count(), list.size()) << board.fen() << " flags " << int(flags.bits);
            ASSERT_EQ(counted, listed) << board.fen();
            checked += list.size();
        }
        EXPECT_EQ(board.legal_move_count(), board.legal_moves().size());
    }
    EXPECT_GT(checked, 10'000u);
}
