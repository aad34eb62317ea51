/*
 * Checks how standard FEN text, read without the Chess960 flag, becomes a board or an error, and
 * how a board is written back. Most cases are table rows: refused texts run through one
 * parameterised test that compares the whole error message, and accepted texts run through another
 * that compares what fen() writes. Rows often hold several faults at once, so the tables also fix
 * the order in which the reader checks things. The tests after them cover what a table cannot
 * show: error kinds, the hash, castling rights during play, very long ranks and round trips.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "board/board.hpp"
#include "board/castling.hpp"
#include "board/fen.hpp"
#include "board/fen_parse_error.hpp"
#include "board/zobrist.hpp"
#include "test_positions.hpp"

using namespace quillmere_core::board;
using quillmere_test::parse_fen_or_die;

namespace {

// As a string_view this has no operator+ with literals before C++26, so the cases that add text
// around it build a std::string first.
constexpr std::string_view START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// A prefix only: each case appends the number of fields it expects to be counted, such as "4".
constexpr const char* FIELDS_TEXT = "Expected 6 fields in FEN but found ";
constexpr const char* SIDE_TEXT = "Expected `w` or `b` as the current player";
// This is the wording for the standard reading; with the Chess960 flag the reader's message also
// mentions rook files.
constexpr const char* CASTLING_TEXT = "Expected `-` or some combination of `KQkq` as the castling state";
constexpr const char* EN_PASSANT_TEXT =
    "Expected `-` or a valid square in algebraic notation as the en passant state";
constexpr const char* CLOCK_TEXT = "Expected a non-negative integer for the half move clock";
constexpr const char* MOVE_COUNT_TEXT = "Expected a positive integer for the move count";

// A legal position with every field given, for varying one field at a time.
std::string with_fields(std::string_view side, std::string_view castling, std::string_view en_passant,
                        std::string_view clock, std::string_view moves) {
    // Both kings and all four rooks stand on their starting squares, so any of the KQkq rights is
    // backed by its pieces. A castling field varied by a caller is therefore never changed by the
    // dropping of unbacked rights.
    std::string fen = "r3k2r/8/8/8/8/8/8/R3K2R ";
    // Each of these fields gets exactly one space after it, even when it is empty. An empty side
    // gives "R3K2R" followed by two spaces, which still splits into six fields, so the case
    // reaches the check of that field instead of failing on the field count.
    for (const std::string_view field : {side, castling, en_passant, clock}) {
        fen += field;
        fen += ' ';
    }
    // The last field gets no space after it, because a trailing space would count as a seventh,
    // empty field.
    fen += moves;
    return fen;
}

// A text the reader must refuse and the exact message it must give. Both are owning strings
// because many rows are built from temporaries, which a pointer or view would outlive.
struct ErrorCase {
    std::string fen;
    std::string text;
};

// Test names and failure messages show the FEN, not the object's bytes.
void PrintTo(const ErrorCase& c, std::ostream* out) { *out << '"' << c.fen << '"'; }

// Holds no state of its own; it ties the refusal tables to one test body, so a new refusal needs
// only a new row.
class FenErrors : public testing::TestWithParam<ErrorCase> {};

// The full message is compared, not just the failure. For a row with several faults this proves
// which one is found first: with "x" in all five later fields, only the side to move is reported.
// The assertion stops the test before error() is asked of a board that was read.
TEST_P(FenErrors, RefusedWithTheFirstProblem) {
    SCOPED_TRACE(GetParam().fen);
    const auto board = Board::try_parse_fen(GetParam().fen);
    ASSERT_FALSE(board) << "accepted: " << GetParam().fen;
    EXPECT_EQ(board.error().text(), GetParam().text);
}

}  // namespace

// Fields are split at every single space, and nothing is trimmed or merged. A doubled, leading or
// trailing space therefore adds an empty field and gives 7, and an empty text is one empty field.
// A tab does not separate: it joins placement and side into one field, which leaves 5.
INSTANTIATE_TEST_SUITE_P(
    FieldCount, FenErrors,
    testing::Values(ErrorCase{"8/8/8/8/8/8/8/8 w - -", std::string(FIELDS_TEXT) + "4"},
                    ErrorCase{"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w  KQkq - 0 1",
                              std::string(FIELDS_TEXT) + "7"},
                    ErrorCase{std::string(START) + " ", std::string(FIELDS_TEXT) + "7"},
                    ErrorCase{" " + std::string(START), std::string(FIELDS_TEXT) + "7"},
                    ErrorCase{std::string(START) + " 1", std::string(FIELDS_TEXT) + "7"},
                    ErrorCase{"", std::string(FIELDS_TEXT) + "1"},
                    ErrorCase{"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR\tw KQkq - 0 1",
                              std::string(FIELDS_TEXT) + "5"}));

// Ranks are numbered from 0 at White's side while the text starts at the far side, so the first
// rank written is 7 and the third is 5. Digits add up: "08" makes eight squares and passes, "0"
// makes none, and "4K39" reaches 4+1+3+9 = 17. The count is compared after each character, so "99"
// stops at 9, and in "4K3Kx" the x is never reached. In "rnbqkbnrx" the ninth character is itself
// the unknown letter, so the letter is reported rather than the count. A multi-byte UTF-8
// character is reported whole.
INSTANTIATE_TEST_SUITE_P(
    Placement, FenErrors,
    testing::Values(
        ErrorCase{"8/8/8/8/8/8/8 w - - 0 1", "Expected 8 ranks in board string but found 7"},
        ErrorCase{"8/8/8/8/8/8/8/8/8 w - - 0 1", "Expected 8 ranks in board string but found 9"},
        ErrorCase{"rnbqkbnrr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                  "Expected 8 squares on rank 7 but found 9"},
        // An empty rank counts no squares; the ranks are counted first.
        ErrorCase{"8/8//8/8/8/8/8 w - - 0 1", "Expected 8 squares on rank 5 but found 0"},
        ErrorCase{"8/8//8/8/8/8/8/8 w - - 0 1", "Expected 8 ranks in board string but found 9"},
        ErrorCase{"8/8/8/8/8/8/8/ w - - 0 1", "Expected 8 squares on rank 0 but found 0"},
        ErrorCase{"4k3/8/8/8/8/8/8/4K2 w - - 0 1", "Expected 8 squares on rank 0 but found 7"},
        ErrorCase{"4k3/8/8/9/8/8/8/4K3 w - - 0 1", "Expected 8 squares on rank 4 but found 9"},
        ErrorCase{"4k3/8/8/08/0/8/8/4K3 w - - 0 1", "Expected 8 squares on rank 3 but found 0"},
        ErrorCase{"4k3/8/8/8/8/8/8/4K3K w - - 0 1", "Expected 8 squares on rank 0 but found 9"},
        // Reading stops as soon as a rank passes eight squares.
        ErrorCase{"4k3/8/8/99/8/8/8/4K3 w - - 0 1", "Expected 8 squares on rank 4 but found 9"},
        ErrorCase{"4k3/8/8/8/8/8/8/4K3Kx w - - 0 1", "Expected 8 squares on rank 0 but found 9"},
        ErrorCase{"4k3/8/8/8/8/8/8/4K39 w - - 0 1", "Expected 8 squares on rank 0 but found 17"},
        ErrorCase{"rnbqkbnx/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "Unknown piece `x` encountered"},
        // The piece letter is checked as it is read, the count after the rank.
        ErrorCase{"rnbqkbnrx/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "Unknown piece `x` encountered"},
        ErrorCase{"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN\xC3\xA9 w KQkq - 0 1",
                  "Unknown piece `\xC3\xA9` encountered"},
        ErrorCase{"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN- w KQkq - 0 1", "Unknown piece `-` encountered"},
        // Placement problems come before those of later fields.
        ErrorCase{"8/8/8/8/8/8/8 W x e9 -1 0", "Expected 8 ranks in board string but found 7"}));

// Numbers must fit in 32 bits: 4294967296 is 2^32, one more than the largest value accepted. One
// leading plus sign is allowed elsewhere, but a lone "+" or "++7" is not a number. The dash in the
// castling field must stand alone, so "K-" and "--" are refused. An empty castling field is
// missing here because it is accepted as no rights, while an empty field in the other positions is
// an error.
INSTANTIATE_TEST_SUITE_P(
    LaterFields, FenErrors,
    testing::Values(ErrorCase{with_fields("W", "KQkq", "-", "0", "1"), SIDE_TEXT},
                    ErrorCase{with_fields("B", "KQkq", "-", "0", "1"), SIDE_TEXT},
                    ErrorCase{with_fields("", "KQkq", "-", "0", "1"), SIDE_TEXT},
                    ErrorCase{with_fields("white", "KQkq", "-", "0", "1"), SIDE_TEXT},
                    ErrorCase{with_fields("w", "K-", "-", "0", "1"), CASTLING_TEXT},
                    ErrorCase{with_fields("w", "KQx", "-", "0", "1"), CASTLING_TEXT},
                    ErrorCase{with_fields("w", "--", "-", "0", "1"), CASTLING_TEXT},
                    ErrorCase{with_fields("w", "kqKQA", "-", "0", "1"), CASTLING_TEXT},
                    ErrorCase{with_fields("w", "KQkq", "e9", "0", "1"), EN_PASSANT_TEXT},
                    ErrorCase{with_fields("w", "KQkq", "ee", "0", "1"), EN_PASSANT_TEXT},
                    ErrorCase{with_fields("w", "KQkq", "", "0", "1"), EN_PASSANT_TEXT},
                    ErrorCase{with_fields("w", "KQkq", "e", "0", "1"), EN_PASSANT_TEXT},
                    ErrorCase{with_fields("w", "KQkq", "e33", "0", "1"), EN_PASSANT_TEXT},
                    ErrorCase{with_fields("w", "KQkq", "i3", "0", "1"), EN_PASSANT_TEXT},
                    ErrorCase{with_fields("w", "KQkq", "-", "-1", "1"), CLOCK_TEXT},
                    ErrorCase{with_fields("w", "KQkq", "-", "1.5", "1"), CLOCK_TEXT},
                    ErrorCase{with_fields("w", "KQkq", "-", "4294967296", "1"), CLOCK_TEXT},
                    ErrorCase{with_fields("w", "KQkq", "-", "", "1"), CLOCK_TEXT},
                    ErrorCase{with_fields("w", "KQkq", "-", "+", "1"), CLOCK_TEXT},
                    ErrorCase{with_fields("w", "KQkq", "-", "++7", "1"), CLOCK_TEXT},
                    ErrorCase{with_fields("w", "KQkq", "-", "7x", "1"), CLOCK_TEXT},
                    ErrorCase{with_fields("w", "KQkq", "-", "0", "-1"), MOVE_COUNT_TEXT},
                    ErrorCase{with_fields("w", "KQkq", "-", "0", "1.5"), MOVE_COUNT_TEXT},
                    ErrorCase{with_fields("w", "KQkq", "-", "0", "4294967296"), MOVE_COUNT_TEXT},
                    ErrorCase{with_fields("w", "KQkq", "-", "0", ""), MOVE_COUNT_TEXT},
                    ErrorCase{with_fields("w", "KQkq", "-", "0", "one"), MOVE_COUNT_TEXT},
                    // Fields are checked in order.
                    ErrorCase{with_fields("x", "x", "x", "x", "x"), SIDE_TEXT},
                    ErrorCase{with_fields("w", "x", "x", "x", "x"), CASTLING_TEXT},
                    ErrorCase{with_fields("w", "-", "x", "x", "x"), EN_PASSANT_TEXT},
                    ErrorCase{with_fields("w", "-", "-", "x", "x"), CLOCK_TEXT}));

// Positions the move generator cannot work with are refused once all six
// fields have been read.
INSTANTIATE_TEST_SUITE_P(
    Playability, FenErrors,
    testing::Values(
        ErrorCase{"8/8/8/8/8/8/8/8 w - - 0 1", "Expected exactly one white king but found 0"},
        ErrorCase{"4k3/8/8/8/8/8/8/8 b - - 0 1", "Expected exactly one white king but found 0"},
        ErrorCase{"4k3/8/8/8/8/8/8/3KK3 w - - 0 1", "Expected exactly one white king but found 2"},
        ErrorCase{"8/8/8/8/8/8/8/4K3 w - - 0 1", "Expected exactly one black king but found 0"},
        ErrorCase{"3kk3/8/8/8/8/8/8/4K3 w - - 0 1", "Expected exactly one black king but found 2"},
        ErrorCase{"8/8/8/8/8/8/8/8 w - - 0 x", MOVE_COUNT_TEXT},
        ErrorCase{"4k3/8/8/8/8/8/8/4R1K1 w - - 0 1", "The side not to move is in check"},
        ErrorCase{"4k3/8/8/8/8/8/8/r3K3 b - - 0 1", "The side not to move is in check"},
        ErrorCase{"4k3/8/8/8/8/8/3p4/4K3 b - - 0 1", "The side not to move is in check"},
        ErrorCase{"8/8/8/8/8/8/8/3kK3 w - - 0 1", "The side not to move is in check"},
        ErrorCase{"3kk3/8/8/8/8/8/8/4R1K1 w - - 0 1", "Expected exactly one black king but found 2"},
        // Material no game reaches: nine pawns, or more promoted pieces than
        // missing pawns (two extra queens with seven pawns).
        ErrorCase{"4k3/8/8/8/8/8/PPPPPPPP/P3K3 w - - 0 1",
                  "No game can reach the white material: more pawns or promoted pieces than eight pawns allow"},
        ErrorCase{"qqq1k3/ppppppp1/8/8/8/8/8/4K3 w - - 0 1",
                  "No game can reach the black material: more pawns or promoted pieces than eight pawns allow"},
        // Kings are counted first, then material, then check.
        ErrorCase{"qqq5/ppppppp1/8/8/8/8/8/4K3 w - - 0 1", "Expected exactly one black king but found 0"},
        ErrorCase{"4k3/8/8/8/8/8/PPPPPPPP/PQ2K3 b - - 0 1",
                  "No game can reach the white material: more pawns or promoted pieces than eight pawns allow"}));

TEST(FenReader, AcceptsMaterialAGameCanReach) {
    // Nine queens after eight promotions, and the record position with 218
    // legal moves (four promoted pieces beyond the usual set).
    for (const char* fen : {"QQQQQQQQ/Q7/8/8/8/8/8/k1K5 b - - 0 1",
                            "3Q4/1Q4Q1/4Q3/2Q4R/Q4Q2/3Q4/1Q4Rp/1K1BBNNk w - - 0 1",
                            "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPP1/RNBQKBNQ w - - 0 1"}) {
        // The last position sits exactly on the limit: seven pawns leave one missing, and the
        // second queen uses it up. The missing rook does not count against White, since captured
        // pieces need no explanation.
        EXPECT_TRUE(Board::try_parse_fen(fen)) << fen;
    }
    // Counting the moves shows that the position is not only accepted but also usable by the move
    // generator.
    EXPECT_EQ(parse_fen_or_die("3Q4/1Q4Q1/4Q3/2Q4R/Q4Q2/3Q4/1Q4Rp/1K1BBNNk w - - 0 1").legal_moves().size(), 218u);
}

// Callers can tell the errors apart by kind without matching text. A wrong king count also carries
// the colour concerned and the number found.
TEST(FenReader, PlayabilityErrorKinds) {
    const auto no_king = Board::try_parse_fen("4k3/8/8/8/8/8/8/8 w - - 0 1");
    ASSERT_FALSE(no_king);
    EXPECT_EQ(no_king.error().kind, FenParseError::Kind::InvalidKingCount);
    EXPECT_EQ(no_king.error().color, Color::White);
    EXPECT_EQ(no_king.error().actual, 0u);

    // The rook on e1 attacks the king on e8 along the open file. With White to move, that king
    // could be taken at once, so the position is refused; the same pieces with Black to move are
    // an ordinary check and are accepted.
    const auto in_check = Board::try_parse_fen("4k3/8/8/8/8/8/8/4R1K1 w - - 0 1");
    ASSERT_FALSE(in_check);
    EXPECT_EQ(in_check.error().kind, FenParseError::Kind::OpponentInCheck);

    // The side to move may be in check.
    EXPECT_TRUE(Board::try_parse_fen("4k3/8/8/8/8/8/8/4R1K1 b - - 0 1"));
}

// The debug form is the name of the kind, followed by its values in braces where it carries some,
// as the field count does; the side error has none and is the bare name.
TEST(FenReader, ErrorDebugForm) {
    const auto fields = Board::try_parse_fen("8/8/8/8/8/8/8/8 w - -");
    ASSERT_FALSE(fields);
    EXPECT_EQ(fields.error().kind, FenParseError::Kind::IncorrectFieldCount);
    EXPECT_EQ(fields.error().debug_string(), "IncorrectFieldCount { actual: 4 }");
    const auto side = Board::try_parse_fen(with_fields("W", "-", "-", "0", "1"));
    ASSERT_FALSE(side);
    EXPECT_EQ(side.error().debug_string(), "InvalidCurrentPlayer");
}

// The values differ from those of the starting position, so a field that was skipped or left at
// its default would show. The rights are one for each colour on opposite wings, which would reveal
// a mix-up of colours or sides.
TEST(FenReader, ReadsEveryField) {
    const Board board = parse_fen_or_die("r3k2r/8/8/8/8/8/8/R3K2R b Kq e3 7 42");
    EXPECT_EQ(board.to_move, Color::Black);
    EXPECT_EQ(board.castling, Castling::WHITE_KINGSIDE | Castling::BLACK_QUEENSIDE);
    // No white pawn stands on e4, yet e3 is kept: the field is checked only for naming a square,
    // not against the pieces.
    EXPECT_EQ(board.en_passant, Square::E3);
    EXPECT_EQ(board.halfmove_clock, 7u);
    EXPECT_EQ(board.fullmove_number, 42u);
    // A FEN describes one position without the moves that led to it, so there is nothing to take
    // back after reading.
    EXPECT_TRUE(board.history.empty());
    EXPECT_EQ(board.get_piece(Square::A8), Piece::BlackRook);
    EXPECT_EQ(board.get_piece(Square::E8), Piece::BlackKing);
    EXPECT_EQ(board.get_piece(Square::H1), Piece::WhiteRook);
    EXPECT_EQ(board.get_piece(Square::E1), Piece::WhiteKing);
    EXPECT_EQ(board.pieces().size(), 6u);
    // The hash is rebuilt from its parts: the placement's own hash combined by XOR with the keys
    // for the side to move, the castling rights and the en passant square. A part left out or
    // added twice would change the result.
    EXPECT_EQ(board.zobrist_hash.value, board.placement.hash ^ ZobristHash::color(Color::Black) ^
                                            ZobristHash::castling(board.castling) ^
                                            ZobristHash::en_passant(Square::E3));

    const Board start = parse_fen_or_die(START);
    EXPECT_EQ(start, Board::starting_position());
    EXPECT_EQ(start.fen(), START);
}

// A text the reader must accept, paired with its one normal spelling; for a text already in that
// form the two are equal.
struct AcceptedCase {
    std::string fen;
    std::string canonical;  // what fen() writes back
};

void PrintTo(const AcceptedCase& c, std::ostream* out) { *out << '"' << c.fen << '"'; }

class FenAccepted : public testing::TestWithParam<AcceptedCase> {};

// Reading and writing are tested together, so a row shows both that the input is tolerated and
// what survives of it.
TEST_P(FenAccepted, ReadsAndWritesCanonically) {
    SCOPED_TRACE(GetParam().fen);
    const auto board = Board::try_parse_fen(GetParam().fen);
    // The streamed part is evaluated only when the assertion fails, so error() is not called on a
    // board that was read.
    ASSERT_TRUE(board) << board.error().text();
    EXPECT_EQ(board->fen(), GetParam().canonical);
}

// Repeated or reordered castling letters come back once each, in KQkq order, and an empty castling
// field becomes a dash. A capital square letter is written in lower case, and a plus sign or
// leading zeros disappear from numbers, so "007" becomes 7. Adjacent digits in a rank are summed
// and merged: "17", "71", "44" and "2222" all become 8. Pawns on the first rank are accepted, a
// move count of 0 stays 0, and 4294967295 is the largest value for either number.
INSTANTIATE_TEST_SUITE_P(
    Variants, FenAccepted,
    testing::Values(
        AcceptedCase{with_fields("w", "KK", "-", "0", "1"), with_fields("w", "K", "-", "0", "1")},
        AcceptedCase{with_fields("w", "", "-", "0", "1"), with_fields("w", "-", "-", "0", "1")},
        AcceptedCase{with_fields("w", "qkQK", "-", "0", "1"), with_fields("w", "KQkq", "-", "0", "1")},
        AcceptedCase{with_fields("w", "qK", "-", "0", "1"), with_fields("w", "Kq", "-", "0", "1")},
        AcceptedCase{with_fields("w", "KQkq", "E3", "0", "1"), with_fields("w", "KQkq", "e3", "0", "1")},
        AcceptedCase{with_fields("w", "KQkq", "a1", "0", "1"), with_fields("w", "KQkq", "a1", "0", "1")},
        AcceptedCase{with_fields("w", "KQkq", "-", "+7", "+8"), with_fields("w", "KQkq", "-", "7", "8")},
        AcceptedCase{with_fields("w", "KQkq", "-", "4294967295", "4294967295"),
                     with_fields("w", "KQkq", "-", "4294967295", "4294967295")},
        AcceptedCase{with_fields("w", "KQkq", "-", "007", "0"), with_fields("w", "KQkq", "-", "7", "0")},
        AcceptedCase{"4k3/44/800/8/17/71/2222/4K3 w - - 0 1", "4k3/8/8/8/8/8/8/4K3 w - - 0 1"},
        AcceptedCase{"4k3/8/8/8/8/8/8/P3K2p w - - 0 1", "4k3/8/8/8/8/8/8/P3K2p w - - 0 1"},
        // Rights the pieces do not back are dropped: the king must stand on
        // its starting square and the rook on its corner.
        AcceptedCase{"4k3/8/8/8/8/8/8/6K1 b KQkq - 0 1", "4k3/8/8/8/8/8/8/6K1 b - - 0 1"},
        AcceptedCase{"4k3/8/8/8/8/8/8/4K1R1 w K - 0 1", "4k3/8/8/8/8/8/8/4K1R1 w - - 0 1"},
        AcceptedCase{"r3k2r/8/8/8/8/8/8/R3K1R1 w KQkq - 0 1", "r3k2r/8/8/8/8/8/8/R3K1R1 w Qkq - 0 1"},
        AcceptedCase{"r3k2r/8/8/8/8/8/8/1R2K2R w KQkq - 0 1", "r3k2r/8/8/8/8/8/8/1R2K2R w Kkq - 0 1"},
        AcceptedCase{"r3k2r/8/8/8/8/8/8/R2K3R w KQkq - 0 1", "r3k2r/8/8/8/8/8/8/R2K3R w kq - 0 1"},
        AcceptedCase{"r3k1r1/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "r3k1r1/8/8/8/8/8/8/R3K2R b KQq - 0 1"},
        AcceptedCase{"1r2k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "1r2k2r/8/8/8/8/8/8/R3K2R b KQk - 0 1"},
        AcceptedCase{"r4k1r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "r4k1r/8/8/8/8/8/8/R3K2R b KQ - 0 1"},
        // A rook of the other colour on the corner backs nothing.
        AcceptedCase{"r3k1nR/8/8/8/8/8/8/R3K1Nr w KQkq - 0 1", "r3k1nR/8/8/8/8/8/8/R3K1Nr w Qq - 0 1"},
        // Backed rights are kept.
        AcceptedCase{"r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1"}));

// A right the pieces did not back when it was read must not become usable
// once they get there, and the hash counts only the rights held.
TEST(FenReader, UnbackedCastlingRightsCannotBeUsedLater) {
    // The rook stands on g1 instead of h1, so the K right is dropped during reading and the board
    // equals one read with a dash.
    Board board = parse_fen_or_die("4k3/8/8/8/8/8/8/4K1R1 w K - 0 1");
    EXPECT_EQ(board, parse_fen_or_die("4k3/8/8/8/8/8/8/4K1R1 w - - 0 1"));
    // The rook steps to h1 and Black's king move hands the turn back. Now f1 and g1 are empty and
    // king and rook stand where castling needs them, so only the missing right can stop it.
    ASSERT_TRUE(board.push_uci("g1h1"));
    ASSERT_TRUE(board.push_uci("e8d8"));
    const Board before = board;
    EXPECT_FALSE(board.push_uci("e1g1"));
    // A refused move must leave the board exactly as it was.
    EXPECT_EQ(board, before);
}

// The count of a rank stops at its first overrun: a count summed over the
// whole rank would wrap around and read this rank as eight empty squares.
TEST(FenReader, RankCountDoesNotWrapAround) {
    // 477218589 nines and a 3 add up to 2^32 + 8.
    std::string fen = "4k3/8/8/";
    // This takes almost half a gigabyte of memory, which makes the test far heavier than its
    // neighbours; a shorter run of nines would not reach the point where a 32-bit sum wraps.
    fen.append(477'218'589, '9');
    fen += "3/8/8/8/4K3 w - - 0 1";
    const auto board = Board::try_parse_fen(fen);
    ASSERT_FALSE(board);
    // The first nine already passes eight squares, so the message gives 9, the count at that
    // moment, and not a total for the rank.
    EXPECT_EQ(board.error().text(), "Expected 8 squares on rank 4 but found 9");
}

// Any named en passant square enters the hash by its file.
TEST(FenReader, EnPassantSquareEntersTheHash) {
    // The same position without an en passant square is the baseline: everything else in the hash
    // cancels out, and only the square's key may differ.
    const Board none = parse_fen_or_die(with_fields("w", "KQkq", "-", "0", "1"));
    // No pawn stands near any of these squares, and a1 could never be a real en passant target,
    // yet each one is stored and hashed as named. A capital letter in the text makes no
    // difference.
    for (const auto& [text, square] : {std::pair{"a1", Square::A1}, std::pair{"E3", Square::E3},
                                        std::pair{"h6", Square::H6}}) {
        const Board with = parse_fen_or_die(with_fields("w", "KQkq", text, "0", "1"));
        EXPECT_EQ(with.en_passant, square) << text;
        EXPECT_EQ(with.zobrist_hash.value, none.zobrist_hash.value ^ ZobristHash::en_passant(square)) << text;
    }
}

TEST(FenReader, RoundTripsCanonicalText) {
    for (const std::string_view fen : quillmere_test::BENCH_FENS) {
        EXPECT_EQ(parse_fen_or_die(fen).fen(), fen);
    }
    // Boards reached by play bring in clocks, en passant squares and partly lost rights that a
    // fixed list may not combine.
    for (const Board& board : quillmere_test::random_playout_boards(3, 4, 120)) {
        const std::string fen = board.fen();
        // The texts are compared rather than the boards, because a board that was played carries a
        // move history and one read from a FEN starts with none.
        EXPECT_EQ(parse_fen_or_die(fen).fen(), fen);
    }
}

// The en passant square is written after any double step, here e3, although no black pawn can
// capture there, and it is gone after the next move. The half move clock stays 0 for the pawn move
// and becomes 1 for the knight move. The move number rises from 1 to 2 only once Black has moved.
TEST(FenReader, WritesThePositionAfterE4) {
    Board board;
    ASSERT_TRUE(board.push_uci("e2e4"));
    EXPECT_EQ(board.fen(), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    ASSERT_TRUE(board.push_uci("g8f6"));
    EXPECT_EQ(board.fen(), "rnbqkb1r/pppppppp/5n2/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 1 2");
}

TEST(FenReader, PlacementFieldAlone) {
    const Board board = Board::starting_position();
    // Starting from text that is not empty shows that push_placement appends and leaves what was
    // there.
    std::string text = "fen ";
    push_placement(board, text);
    EXPECT_EQ(text, "fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR");

    const auto squares = parse_placement("4k3/8/8/8/8/8/8/R3K3");
    ASSERT_TRUE(squares);
    // Squares are indexed from a1 as file plus eight times rank, the reverse of the rank order in
    // the text. The rook in the last rank written is at 0, the white king on e1 at 4, and the
    // black king on e8 at 4 + 8 * 7 = 60.
    EXPECT_EQ((*squares)[0], Piece::WhiteRook);
    EXPECT_EQ((*squares)[4], Piece::WhiteKing);
    EXPECT_EQ((*squares)[60], Piece::BlackKing);
    // "R3K2" covers 1+3+1+2 = 7 squares. Read on its own, the placement reports the same kind of
    // error as it would inside a full FEN.
    const auto short_rank = parse_placement("4k3/8/8/8/8/8/8/R3K2");
    ASSERT_FALSE(short_rank);
    EXPECT_EQ(short_rank.error().debug_string(), "IncorrectFileCount { rank: 0, actual: 7 }");
}
