/*
 * Pins down the small value types of the board library: squares, pieces, castling rights and UCI
 * moves. The numeric codes are checked against literal numbers, because other code indexes tables
 * with them, and the text forms are checked in both directions, printing and parsing. Expected
 * squares in the distance and UCI tables come from the local sq helper and not from the parser
 * under test, so a parser error cannot cancel itself out. The tests share no state and can run in
 * any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "board/castling.hpp"
#include "board/piece.hpp"
#include "board/square.hpp"
#include "board/uci_move.hpp"

using namespace quillmere_core::board;

namespace {

// The square from its file letter and rank digit, computed without the
// library's helpers.
Square sq(std::string_view text) {
    // For "e4" this is 3 * 8 + 4 = 28. Nothing is validated, so callers must pass a lower-case
    // file and a rank digit.
    return static_cast<Square>((text[1] - '1') * 8 + (text[0] - 'a'));
}

}  // namespace

// Squares are numbered rank by rank from a1, so the index is rank * 8 + file with both counted
// from 0. make_square takes the file first: (7, 0) is h1, and with the arguments swapped it would
// be a8.
TEST(Square, IndexLayout) {
    EXPECT_EQ(index_of(Square::A1), 0);
    EXPECT_EQ(index_of(Square::B1), 1);
    EXPECT_EQ(index_of(Square::H1), 7);
    EXPECT_EQ(index_of(Square::A2), 8);
    EXPECT_EQ(index_of(Square::E4), 28);
    EXPECT_EQ(index_of(Square::A8), 56);
    EXPECT_EQ(index_of(Square::H8), 63);
    EXPECT_EQ(file_of(Square::E4), 4);
    EXPECT_EQ(rank_of(Square::E4), 3);
    EXPECT_EQ(flip_rank(Square::A1), Square::A8);
    EXPECT_EQ(flip_rank(Square::E2), Square::E7);
    EXPECT_EQ(make_square(7, 0), Square::H1);
}

TEST(Square, EverySquarePrintsAndParsesBack) {
    for (unsigned rank = 0; rank < 8; ++rank) {
        for (unsigned file = 0; file < 8; ++file) {
            const Square s = static_cast<Square>(rank * 8 + file);
            // The braces build a two-character string from a list. With parentheses the first
            // character would be taken as a repeat count.
            const std::string lower{static_cast<char>('a' + file), static_cast<char>('1' + rank)};
            const std::string upper{static_cast<char>('A' + file), static_cast<char>('1' + rank)};
            EXPECT_EQ(to_string(s), lower);
            EXPECT_EQ(debug_string(s), upper);
            const auto from_lower = parse_square(lower);
            const auto from_upper = parse_square(upper);
            ASSERT_TRUE(from_lower) << lower;
            ASSERT_TRUE(from_upper) << upper;
            EXPECT_EQ(*from_lower, s);
            EXPECT_EQ(*from_upper, s);
        }
    }
    EXPECT_EQ(*parse_square("e4"), Square::E4);
    EXPECT_EQ(debug_string(Square::E4), "E4");
}

TEST(Square, RejectsTextsThatAreNotSquares) {
    // The near misses sit just outside the valid ranges: the backtick comes directly before 'a',
    // 'i' directly after 'h', and 0 and 9 surround the ranks. Blanks are not trimmed. The literal
    // "\xA4" "1" is split because a hex escape would otherwise swallow the digit that follows.
    for (const std::string_view text : {"", "e", "e44", "i1", "a0", "a9", "I1", "`1", "e 4", " e4", "4e",
                                        "\xC3\xA4" "1", "e\xE2\x82\x84"}) {
        const auto square = parse_square(text);
        ASSERT_FALSE(square) << '"' << text << '"';
        EXPECT_EQ(square.error().text(), "invalid square");
    }
}

TEST(Square, Distances) {
    struct Case {
        const char* a;
        const char* b;
        unsigned manhattan;
        unsigned chebyshev;
        int euclidean_sq;
    };
    // With file difference df and rank difference dr, the columns hold df + dr, the larger of the
    // two, and df * df + dr * dr. From c2 to f4 these differences are 3 and 2, giving 5, 3 and 13.
    const Case cases[] = {
        {"a1", "h8", 14, 7, 98}, {"h1", "a8", 14, 7, 98}, {"e4", "e4", 0, 0, 0}, {"a1", "b3", 3, 2, 5},
        {"c2", "f4", 5, 3, 13},  {"d1", "d8", 7, 7, 49},  {"a5", "h5", 7, 7, 49}, {"g7", "f6", 2, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + "-" + c.b);
        // Both directions are tried, since a distance must not depend on the order of its
        // arguments.
        for (const auto& [a, b] : {std::pair{sq(c.a), sq(c.b)}, std::pair{sq(c.b), sq(c.a)}}) {
            EXPECT_EQ(manhattan_distance(a, b), c.manhattan);
            EXPECT_EQ(chebyshev_distance(a, b), c.chebyshev);
            EXPECT_EQ(king_moves_to(a, b), c.chebyshev);
            EXPECT_EQ(euclidean_distance_sq(a, b), c.euclidean_sq);
            EXPECT_DOUBLE_EQ(euclidean_distance(a, b), std::sqrt(static_cast<double>(c.euclidean_sq)));
        }
    }
}

// A piece code is the colour code plus the type, 1 to 6. White therefore uses 1 to 6 and Black 9
// to 14, for example 8 + 5 = 13 for the black queen.
TEST(Piece, CodesColoursAndTypes) {
    EXPECT_EQ(code_of(Color::White), 0);
    EXPECT_EQ(code_of(Color::Black), 8);
    EXPECT_EQ(opposite(Color::White), Color::Black);
    EXPECT_EQ(opposite(Color::Black), Color::White);
    for (unsigned type = 1; type <= 6; ++type) {
        const auto t = static_cast<PieceType>(type);
        const Piece white = make_piece(Color::White, t);
        const Piece black = make_piece(Color::Black, t);
        EXPECT_EQ(code_of(white), type);
        EXPECT_EQ(code_of(black), type + 8);
        EXPECT_EQ(color_of(black), Color::Black);
        EXPECT_EQ(color_of(white), Color::White);
        EXPECT_EQ(type_of(black), t);
    }
}

TEST(Piece, LettersSymbolsAndParsing) {
    struct Case {
        Piece piece;
        const char* letter;
        char32_t symbol;
    };
    const Case cases[] = {
        {Piece::WhitePawn, "P", U'\u2659'},  {Piece::WhiteKnight, "N", U'\u2658'},
        {Piece::WhiteBishop, "B", U'\u2657'}, {Piece::WhiteRook, "R", U'\u2656'},
        {Piece::WhiteQueen, "Q", U'\u2655'},  {Piece::WhiteKing, "K", U'\u2654'},
        {Piece::BlackPawn, "p", U'\u265F'},  {Piece::BlackKnight, "n", U'\u265E'},
        {Piece::BlackBishop, "b", U'\u265D'}, {Piece::BlackRook, "r", U'\u265C'},
        {Piece::BlackQueen, "q", U'\u265B'},  {Piece::BlackKing, "k", U'\u265A'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letter);
        EXPECT_EQ(to_string(c.piece), c.letter);
        EXPECT_EQ(as_unicode_char(c.piece), c.symbol);
        const auto parsed = parse_piece(c.letter);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(*parsed, c.piece);
    }
    // The multi-byte entry is the black queen's symbol in UTF-8: as_unicode_char produces such
    // symbols, but parse_piece takes letters alone. "Q " shows that trailing blanks are not
    // trimmed.
    for (const std::string_view bad : {"x", "QQ", "", "1", "*", "\xE2\x99\x9B", "Q "}) {
        EXPECT_FALSE(parse_piece(bad).has_value()) << '"' << bad << '"';
    }
}

TEST(Piece, DebugForms) {
    const char* names[] = {"Pawn", "Knight", "Bishop", "Rook", "Queen", "King"};
    for (unsigned type = 1; type <= 6; ++type) {
        EXPECT_EQ(debug_string(static_cast<PieceType>(type)), names[type - 1]);
    }
    EXPECT_EQ(debug_string(Color::White), "White");
    EXPECT_EQ(debug_string(Color::Black), "Black");
    const std::string piece = debug_string(Piece::BlackKnight);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. The field checks below leave the rest of the layout open.
    EXPECT_EQ(piece.rfind("Piece", 0), 0u) << piece;
    EXPECT_NE(piece.find("color: Black"), std::string::npos) << piece;
    EXPECT_NE(piece.find("piece_type: Knight"), std::string::npos) << piece;
}

// Each right has its own bit, and the group constants are unions: WHITE is 1 + 2 and KINGSIDE is 1
// + 4. A default-constructed value holds all four rights, not none.
TEST(Castling, FlagValuesAndDefault) {
    EXPECT_EQ(Castling::WHITE_KINGSIDE.bits, 1);
    EXPECT_EQ(Castling::WHITE_QUEENSIDE.bits, 2);
    EXPECT_EQ(Castling::BLACK_KINGSIDE.bits, 4);
    EXPECT_EQ(Castling::BLACK_QUEENSIDE.bits, 8);
    EXPECT_EQ(Castling::WHITE.bits, 3);
    EXPECT_EQ(Castling::BLACK.bits, 12);
    EXPECT_EQ(Castling::KINGSIDE.bits, 5);
    EXPECT_EQ(Castling::QUEENSIDE.bits, 10);
    EXPECT_EQ(Castling().bits, 15);
}

TEST(Castling, FenText) {
    struct Case {
        std::uint8_t bits;
        const char* text;
    };
    const Case cases[] = {
        {15, "KQkq"}, {9, "Kq"}, {0, "-"}, {1, "K"}, {2, "Q"}, {4, "k"},
        {8, "q"},     {5, "Kk"}, {10, "Qq"}, {12, "kq"}, {3, "KQ"}, {14, "Qkq"},
    };
    for (const Case& c : cases) {
        // The bits are widened to int for the failure message because a std::uint8_t would be
        // streamed as a character.
        EXPECT_EQ(Castling(c.bits).as_fen_str(), c.text) << int{c.bits};
        EXPECT_EQ(to_string(Castling(c.bits)), c.text) << int{c.bits};
    }
    EXPECT_EQ((Castling::WHITE_KINGSIDE | Castling::BLACK_QUEENSIDE).as_fen_str(), "Kq");
}

TEST(UCIMove, Parsing) {
    using Kind = ParseUCIMoveError::Kind;
    struct Case {
        std::string_view text;
        std::optional<UCIMove> move;  // set when the text parses
        // Compared only when move is empty, so rows that parse leave it at its default.
        Kind kind;
        const char* error_text;
    };
    const auto ok = [](const char* from, const char* to, std::optional<PieceType> promotion = std::nullopt) {
        return std::optional<UCIMove>(UCIMove{sq(from), sq(to), promotion});
    };
    // Parsing judges the form and not the chess: e2e2 and promotion to a king or pawn are
    // accepted, in either letter case. Length is checked before anything else, and the from-square
    // before the to-square, so e9x4 reports e9. A six-byte text such as e2e4 plus a two-byte
    // letter has five characters and fails on the promotion, not on the length.
    const Case cases[] = {
        {"e2e4", ok("e2", "e4"), {}, ""},
        {"e7e8q", ok("e7", "e8", PieceType::Queen), {}, ""},
        {"e7e8Q", ok("e7", "e8", PieceType::Queen), {}, ""},
        {"E2E4Q", ok("e2", "e4", PieceType::Queen), {}, ""},
        {"e7e8k", ok("e7", "e8", PieceType::King), {}, ""},
        {"e7e8p", ok("e7", "e8", PieceType::Pawn), {}, ""},
        {"a2a1n", ok("a2", "a1", PieceType::Knight), {}, ""},
        {"b7b8B", ok("b7", "b8", PieceType::Bishop), {}, ""},
        {"h2h1r", ok("h2", "h1", PieceType::Rook), {}, ""},
        {"e2e2", ok("e2", "e2"), {}, ""},
        {"", std::nullopt, Kind::WrongLength, "Expected 4 or 5 characters"},
        {"e2e", std::nullopt, Kind::WrongLength, "Expected 4 or 5 characters"},
        {"e2e4qq", std::nullopt, Kind::WrongLength, "Expected 4 or 5 characters"},
        {"e2e4 ", std::nullopt, Kind::InvalidPromoTarget, "Invalid promo target"},
        {"e2e4x", std::nullopt, Kind::InvalidPromoTarget, "Invalid promo target"},
        {"z2e4", std::nullopt, Kind::InvalidSquare, "Invalid square z2"},
        {"e2z4", std::nullopt, Kind::InvalidSquare, "Invalid square z4"},
        {"e9e4", std::nullopt, Kind::InvalidSquare, "Invalid square e9"},
        {"e9x4", std::nullopt, Kind::InvalidSquare, "Invalid square e9"},
        {"e2e9q", std::nullopt, Kind::InvalidSquare, "Invalid square e9"},
        // Lengths count characters, not bytes.
        {"e2e4\xC3\xA9", std::nullopt, Kind::InvalidPromoTarget, "Invalid promo target"},
        {"\xC3\xA9" "2e4", std::nullopt, Kind::InvalidSquare, "Invalid square \xC3\xA9" "2"},
        {"e2e4q\xC3\xA9", std::nullopt, Kind::WrongLength, "Expected 4 or 5 characters"},
        {"\xE2\x99\x9B\xE2\x99\x9B\xE2\x99\x9B", std::nullopt, Kind::WrongLength, "Expected 4 or 5 characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string('"' + std::string(c.text) + '"'));
        const auto parsed = parse_uci_move(c.text);
        if (c.move) {
            ASSERT_TRUE(parsed);
            EXPECT_EQ(*parsed, *c.move);
        } else {
            ASSERT_FALSE(parsed);
            EXPECT_EQ(parsed.error().kind, c.kind);
            EXPECT_EQ(parsed.error().text(), c.error_text);
        }
    }
    // The rejected promotion character is kept, though it is not printed.
    EXPECT_EQ(parse_uci_move("e2e4x").error().character, U'x');
    EXPECT_EQ(parse_uci_move("e2e4\xC3\xA9").error().character, U'\u00E9');
    EXPECT_EQ(parse_uci_move("e2z4").error().square_text, "z4");
}

TEST(UCIMove, Text) {
    EXPECT_EQ(to_string(UCIMove{Square::E2, Square::E4, std::nullopt}), "e2e4");
    EXPECT_EQ(to_string(UCIMove{Square::A2, Square::A1, PieceType::Knight}), "a2a1n");
    // Indexed by type - 1. Printing uses lower case, and like the parser it does not object to a
    // pawn or king as promotion target.
    const char letters[] = "pnbrqk";
    for (unsigned type = 1; type <= 6; ++type) {
        const UCIMove move{Square::E7, Square::E8, static_cast<PieceType>(type)};
        const std::string text = to_string(move);
        EXPECT_EQ(text, std::string("e7e8") + letters[type - 1]);
        ASSERT_TRUE(parse_uci_move(text));
        EXPECT_EQ(*parse_uci_move(text), move);
    }
}
