/*
 * Checks BoardRepr, the piece placement that keeps one bitboard per piece code, a union for each
 * colour and a running Zobrist hash. Positions are written as eight-string diagrams, which
 * squares_of and placement_of turn into placements through from_squares. Results are compared with
 * another diagram or go to expect_consistent, which recomputes the unions and the hash from the
 * pieces. The move tests rely on move_unchecked undoing a move when it is applied a second time.
 * The last tests cover the text picture and its tolerant parser.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "board/board.hpp"
#include "board/board_repr.hpp"
#include "test_positions.hpp"

using namespace quillmere_core::board;

namespace {

using Diagram = std::array<std::string_view, 8>;  // rank 8 first, "." = empty

// Piece codes are 1 to 6 for White's P, N, B, R, Q, K and the same plus 8 for Black: 'n' has index
// 1, so it becomes 2 + 8 = 10. The character must be one of those letters in either case, since
// find returns npos for others and npos + 1 wraps to 0.
Piece piece_from_letter(char c) {
    constexpr std::string_view letters = "PNBRQK";
    const bool white = c >= 'A' && c <= 'Z';
    const char upper = white ? c : static_cast<char>(c - 'a' + 'A');
    const auto type = static_cast<std::uint8_t>(letters.find(upper) + 1);
    return static_cast<Piece>(type + (white ? 0 : 8));
}

std::array<Piece, 64> squares_of(const Diagram& diagram) {
    std::array<Piece, 64> squares{};
    for (unsigned row = 0; row < 8; ++row) {
        for (unsigned file = 0; file < 8; ++file) {
            const char c = diagram[row][file];
            if (c != '.') {
                // Row 0 of the diagram is rank 8 while index 0 is A1, so the rows are turned over:
                // row 7, file 0 gives (7 - 7) * 8 + 0 = 0.
                squares[(7 - row) * 8 + file] = piece_from_letter(c);
            }
        }
    }
    return squares;
}

BoardRepr placement_of(const Diagram& diagram) { return BoardRepr::from_squares(squares_of(diagram)); }

const Diagram START{"rnbqkbnr", "pppppppp", "........", "........",
                    "........", "........", "PPPPPPPP", "RNBQKBNR"};

// XORs one key per piece on the board, so the order does not matter and an empty board gives 0. It
// asks piece_at and does not read placement.hash, which makes it an independent check of the
// stored value.
std::uint64_t hash_from_scratch(const BoardRepr& placement) {
    std::uint64_t hash = 0;
    for (unsigned index = 0; index < 64; ++index) {
        const Piece p = placement.piece_at(static_cast<Square>(index));
        if (p != Piece::None) {
            hash ^= ZobristHash::piece(p, static_cast<Square>(index));
        }
    }
    return hash;
}

// The structural invariants of a placement, and its hash against one
// computed from scratch.
void expect_consistent(const BoardRepr& placement) {
    // Entry 7 lies between the white codes 1 to 6 and the black entries 8 to 14 and belongs to no
    // piece, so it has to stay empty.
    EXPECT_TRUE(placement.boards[7].is_empty());
    Bitboard white;
    Bitboard black;
    Bitboard seen;
    for (unsigned type = 1; type <= 6; ++type) {
        for (const unsigned code : {type, type + 8}) {
            EXPECT_TRUE((seen & placement.boards[code]).is_empty()) << "piece boards overlap at " << code;
            seen |= placement.boards[code];
        }
        white |= placement.boards[type];
        black |= placement.boards[type + 8];
    }
    // Entries 0 and 8 are the unions of the white and the black boards. They are stored
    // separately, so a change to a piece board has to be made in them too.
    EXPECT_EQ(placement.boards[0], white);
    EXPECT_EQ(placement.boards[8], black);
    EXPECT_EQ(placement.hash, hash_from_scratch(placement));
}

// The defaults describe a quiet move. Captures, promotions and flags are taken as given and not
// checked against a board here, so each case has to state them correctly.
Move make_move(Piece piece, Square from, Square to, Piece captured = Piece::None, Piece promotion = Piece::None,
               MoveFlags flags = MoveFlags::NONE) {
    return MoveBuilder{flags, from, to, promotion, captured, piece}.build();
}

}  // namespace

TEST(BoardRepr, StartingPlacement) {
    const BoardRepr start = placement_of(START);
    // The entries are the white union, pawn, knight, bishop, rook, queen and king, the empty entry
    // 7, then the same seven for Black. In 0x42 bits 1 and 6 are set, the knights on B1 and G1.
    const std::uint64_t expected[15] = {
        0x000000000000FFFF, 0x000000000000FF00, 0x0000000000000042, 0x0000000000000024, 0x0000000000000081,
        0x0000000000000008, 0x0000000000000010, 0,                  0xFFFF000000000000, 0x00FF000000000000,
        0x4200000000000000, 0x2400000000000000, 0x8100000000000000, 0x0800000000000000, 0x1000000000000000,
    };
    for (unsigned entry = 0; entry < 15; ++entry) {
        EXPECT_EQ(start.boards[entry].bits, expected[entry]) << "entry " << entry;
    }
    expect_consistent(start);
    EXPECT_EQ(start, Board::starting_position().placement);
    EXPECT_EQ(start.occupied().bits, 0xFFFF00000000FFFFu);

    const std::pair<std::uint32_t, std::uint32_t> counts[] = {{8, 8}, {2, 2}, {2, 2}, {2, 2}, {1, 1}, {1, 1}};
    for (unsigned type = 1; type <= 6; ++type) {
        EXPECT_EQ(start.piece_count(static_cast<PieceType>(type)), counts[type - 1]) << type;
    }
}

TEST(BoardRepr, BuildsFromAnyLengthOfSquareList) {
    EXPECT_EQ(BoardRepr::from_squares({}), BoardRepr());
    EXPECT_EQ(BoardRepr().hash, 0u);

    // A short list leaves the rest of the board empty.
    const std::vector<Piece> short_list{Piece::WhiteRook, Piece::None, Piece::BlackKing};
    // The list index is the square index, so the rook lands on A1 (0x1) and the king on C1 (0x4).
    // The black king's board is 6 + 8 = 14.
    const BoardRepr few = BoardRepr::from_squares(short_list);
    EXPECT_EQ(few.boards[4].bits, 0x1u);
    EXPECT_EQ(few.boards[14].bits, 0x4u);
    EXPECT_EQ(few.boards[0].bits, 0x1u);
    EXPECT_EQ(few.boards[8].bits, 0x4u);
    EXPECT_EQ(few.hash, ZobristHash::piece(Piece::WhiteRook, Square::A1) ^
                            ZobristHash::piece(Piece::BlackKing, Square::C1));

    // Entries beyond the 64th are ignored.
    std::vector<Piece> long_list(70, Piece::None);
    long_list[63] = Piece::BlackQueen;
    long_list[64] = Piece::WhiteKing;
    long_list[69] = Piece::WhitePawn;
    const BoardRepr capped = BoardRepr::from_squares(long_list);
    // Entry 63, H8, is the last one read. The pieces at 64 and 69 would change the occupied set or
    // the hash if they were let in.
    EXPECT_EQ(capped.occupied().bits, std::uint64_t{1} << 63);
    expect_consistent(capped);
}

TEST(BoardRepr, QueriesPiecesAndBoards) {
    const BoardRepr placement = placement_of({"....k...", "........", "........", "...pP...",
                                              "........", "........", "N......n", "R...K..R"});
    EXPECT_EQ(placement.piece_at(Square::E8), Piece::BlackKing);
    EXPECT_EQ(placement.piece_at(Square::D5), Piece::BlackPawn);
    EXPECT_EQ(placement.piece_at(Square::E5), Piece::WhitePawn);
    EXPECT_EQ(placement.piece_at(Square::E4), Piece::None);
    EXPECT_EQ(placement.piece_with_color_at(Color::White, Square::H1), Piece::WhiteRook);
    // A piece of the other colour counts as no piece here, so None does not mean that the square
    // is empty.
    EXPECT_EQ(placement.piece_with_color_at(Color::Black, Square::H1), Piece::None);
    EXPECT_EQ(placement.piece_with_color_at(Color::Black, Square::H2), Piece::BlackKnight);
    EXPECT_EQ(placement.piece_with_color_at(Color::White, Square::H2), Piece::None);
    EXPECT_EQ(placement.piece_count(PieceType::Rook), (std::pair<std::uint32_t, std::uint32_t>{2, 0}));
    EXPECT_EQ(placement.piece_count(PieceType::Knight), (std::pair<std::uint32_t, std::uint32_t>{1, 1}));

    // The list is ordered by piece code, with White before Black, and by rising square within a
    // code: the rooks come as A1, then H1.
    const std::vector<std::pair<Piece, Square>> expected{
        {Piece::WhitePawn, Square::E5},   {Piece::WhiteKnight, Square::A2}, {Piece::WhiteRook, Square::A1},
        {Piece::WhiteRook, Square::H1},   {Piece::WhiteKing, Square::E1},   {Piece::BlackPawn, Square::D5},
        {Piece::BlackKnight, Square::H2}, {Piece::BlackKing, Square::E8},
    };
    EXPECT_EQ(placement.pieces(), expected);

    const auto boards = placement.piece_boards();
    for (unsigned i = 0; i < 12; ++i) {
        // Maps the 12 list positions to codes while stepping over 7 and 8: position 5 is code 6,
        // the white king, and position 6 is code 9, the black pawn.
        const auto code = static_cast<std::uint8_t>(i < 6 ? i + 1 : i + 3);
        EXPECT_EQ(code_of(boards[i].first), code);
        EXPECT_EQ(boards[i].second, placement.boards[code]);
    }

    // A square on both a white and a black board reports the white piece.
    BoardRepr doubled = placement;
    // Only the queen board is changed, not the white union or the hash, so this placement breaks
    // the invariants and must not go to expect_consistent.
    doubled.boards[code_of(Piece::WhiteQueen)] |= Bitboard(Square::D5);
    EXPECT_EQ(doubled.piece_at(Square::D5), Piece::WhiteQueen);
    EXPECT_EQ(doubled.piece_with_color_at(Color::Black, Square::D5), Piece::BlackPawn);
}

// Each move gives exactly the placement (boards and hash) of the diagram
// after it, and applying it again gives back the one before.
TEST(BoardRepr, MoveUncheckedAppliesAndTakesBackEveryKindOfMove) {
    struct Case {
        const char* name;
        Diagram before;
        Move move;
        Diagram after;
    };
    using F = MoveFlags;
    // Flags carry what the squares alone do not say. In castling only the king's move is given,
    // and the rook must follow from the flag: E1 to G1 takes the rook from H1 to F1. In en passant
    // the captured pawn is not on the target square: E5 takes on D6, but the black pawn leaves D5.
    const Case cases[] = {
        {"double push e2-e4", START, make_move(Piece::WhitePawn, Square::E2, Square::E4, Piece::None, Piece::None,
                                               F::DOUBLE_PAWN_PUSH),
         {"rnbqkbnr", "pppppppp", "........", "........", "....P...", "........", "PPPP.PPP", "RNBQKBNR"}},
        {"knight g8-f6", START, make_move(Piece::BlackKnight, Square::G8, Square::F6),
         {"rnbqkb.r", "pppppppp", ".....n..", "........", "........", "........", "PPPPPPPP", "RNBQKBNR"}},
        {"capture Nf3xe5",
         {"....k...", "........", "........", "....p...", "........", ".....N..", "........", "....K..."},
         make_move(Piece::WhiteKnight, Square::F3, Square::E5, Piece::BlackPawn),
         {"....k...", "........", "........", "....N...", "........", "........", "........", "....K..."}},
        {"promotion e7-e8=Q",
         {"k.......", "....P...", "........", "........", "........", "........", "........", "....K..."},
         make_move(Piece::WhitePawn, Square::E7, Square::E8, Piece::None, Piece::WhiteQueen),
         {"k...Q...", "........", "........", "........", "........", "........", "........", "....K..."}},
        {"black promotion a2-a1=N",
         {"....k...", "........", "........", "........", "........", "........", "p.......", "....K..."},
         make_move(Piece::BlackPawn, Square::A2, Square::A1, Piece::None, Piece::BlackKnight),
         {"....k...", "........", "........", "........", "........", "........", "........", "n...K..."}},
        {"capture-promotion b7xa8=Q",
         {"r...k...", ".P......", "........", "........", "........", "........", "........", "....K..."},
         make_move(Piece::WhitePawn, Square::B7, Square::A8, Piece::BlackRook, Piece::WhiteQueen),
         {"Q...k...", "........", "........", "........", "........", "........", "........", "....K..."}},
        {"black capture-promotion g2xh1=R",
         {"....k...", "........", "........", "........", "........", "........", "......p.", "....K..B"},
         make_move(Piece::BlackPawn, Square::G2, Square::H1, Piece::WhiteBishop, Piece::BlackRook),
         {"....k...", "........", "........", "........", "........", "........", "........", "....K..r"}},
        {"white castles kingside",
         {"r...k..r", "........", "........", "........", "........", "........", "........", "R...K..R"},
         make_move(Piece::WhiteKing, Square::E1, Square::G1, Piece::None, Piece::None, F::CASTLE),
         {"r...k..r", "........", "........", "........", "........", "........", "........", "R....RK."}},
        {"white castles queenside",
         {"r...k..r", "........", "........", "........", "........", "........", "........", "R...K..R"},
         make_move(Piece::WhiteKing, Square::E1, Square::C1, Piece::None, Piece::None, F::CASTLE),
         {"r...k..r", "........", "........", "........", "........", "........", "........", "..KR...R"}},
        {"black castles kingside",
         {"r...k..r", "........", "........", "........", "........", "........", "........", "R...K..R"},
         make_move(Piece::BlackKing, Square::E8, Square::G8, Piece::None, Piece::None, F::CASTLE),
         {"r....rk.", "........", "........", "........", "........", "........", "........", "R...K..R"}},
        {"black castles queenside",
         {"r...k..r", "........", "........", "........", "........", "........", "........", "R...K..R"},
         make_move(Piece::BlackKing, Square::E8, Square::C8, Piece::None, Piece::None, F::CASTLE),
         {"..kr...r", "........", "........", "........", "........", "........", "........", "R...K..R"}},
        {"en passant e5xd6",
         {"....k...", "........", "........", "...pP...", "........", "........", "........", "....K..."},
         make_move(Piece::WhitePawn, Square::E5, Square::D6, Piece::BlackPawn, Piece::None, F::EN_PASSANT),
         {"....k...", "........", "...P....", "........", "........", "........", "........", "....K..."}},
        {"black en passant d4xe3",
         {"....k...", "........", "........", "........", "...pP...", "........", "........", "....K..."},
         make_move(Piece::BlackPawn, Square::D4, Square::E3, Piece::WhitePawn, Piece::None, F::EN_PASSANT),
         {"....k...", "........", "........", "........", "........", "....p...", "........", "....K..."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BoardRepr before = placement_of(c.before);
        BoardRepr placement = before;
        placement.move_unchecked(c.move);
        EXPECT_EQ(placement, placement_of(c.after));
        EXPECT_TRUE(placement.boards[7].is_empty());
        placement.move_unchecked(c.move);
        EXPECT_EQ(placement, before);
    }
}

TEST(BoardRepr, MoveUncheckedKeepsInvariantsOverPlayedGames) {
    unsigned moves_checked = 0;
    for (const Board& board : quillmere_test::random_playout_boards(11, 2, 60)) {
        expect_consistent(board.placement);
        for (const Move move : board.legal_moves()) {
            BoardRepr placement = board.placement;
            placement.move_unchecked(move);
            SCOPED_TRACE(debug_string(move));
            expect_consistent(placement);
            // On a promotion the piece that arrives is not the pawn that left, so the target
            // square is compared with the promotion piece.
            const Piece arriving = move.is_promotion() ? move.promotion() : move.piece();
            EXPECT_EQ(placement.piece_at(move.to()), arriving);
            EXPECT_EQ(placement.piece_at(move.from()), Piece::None);
            placement.move_unchecked(move);
            ASSERT_EQ(placement, board.placement);
            ++moves_checked;
        }
    }
    // Guards against playouts or move lists that come back nearly empty, with which the loops
    // would pass without checking much.
    EXPECT_GT(moves_checked, 2000u);
}

TEST(BoardRepr, Picture) {
    const std::string sep = "+---+---+---+---+---+---+---+---+\n";
    // Empty light squares show a no-break space and empty dark squares a dot. A8 is light, so even
    // ranks begin with the light pattern and odd ranks with the dark one.
    const std::string light_first = "| \u00A0 | . | \u00A0 | . | \u00A0 | . | \u00A0 | . | ";
    const std::string dark_first = "| . | \u00A0 | . | \u00A0 | . | \u00A0 | . | \u00A0 | ";
    const std::string expected = sep + "|*r |*n |*b |*q |*k |*b |*n |*r | 8\n" +  //
                                 sep + "|*p |*p |*p |*p |*p |*p |*p |*p | 7\n" +  //
                                 sep + light_first + "6\n" +                      //
                                 sep + dark_first + "5\n" +                       //
                                 sep + light_first + "4\n" +                      //
                                 sep + dark_first + "3\n" +                       //
                                 sep + "| P | P | P | P | P | P | P | P | 2\n" +  //
                                 sep + "| R | N | B | Q | K | B | N | R | 1\n" +  //
                                 sep + "  a   b   c   d   e   f   g   h";
    EXPECT_EQ(to_string(placement_of(START)), expected);

    const std::string empty = to_string(BoardRepr());
    // The lengths count bytes, and a no-break space takes two in UTF-8, so they are taken from the
    // strings themselves. The extra 2 covers the rank digit and the line break.
    EXPECT_EQ(empty.substr(0, sep.size() + light_first.size() + 2), sep + light_first + "8\n");
    // 31 is the length of the file line: 2 leading spaces, 8 letters and 7 gaps of 3. No line
    // break follows it.
    EXPECT_EQ(empty.substr(empty.size() - 31), "  a   b   c   d   e   f   g   h");
}

TEST(BoardRepr, PictureReadsBackToTheSamePlacement) {
    // The reader has to tell the picture's frame, stars and rank numbers from its squares. The
    // case of the letter alone gives the colour, as the star is skipped.
    EXPECT_EQ(parse_board_repr(to_string(placement_of(START))), placement_of(START));
    EXPECT_EQ(parse_board_repr(to_string(BoardRepr())), BoardRepr());
    for (const Board& board : quillmere_test::random_playout_boards(3, 4, 80)) {
        ASSERT_EQ(parse_board_repr(to_string(board.placement)), board.placement) << to_string(board.placement);
    }
}

TEST(BoardRepr, ParsesLooseText) {
    struct Case {
        const char* name;
        std::string text;
        Diagram expected;
    };
    const Diagram empty{"........", "........", "........", "........",
                        "........", "........", "........", "........"};
    // Piece letters, dots and no-break spaces each use up one square, starting at A8; the other
    // characters use none. In the third case the first eight cells fill rank 8 with K on C8, so q
    // falls on A7. In the last one k takes H1, the 64th square, and K is dropped.
    const Case cases[] = {
        {"empty text", "", empty},
        {"a back rank alone", "rnbqkbnr",
         {"rnbqkbnr", "........", "........", "........", "........", "........", "........", "........"}},
        {"dots and no-break spaces skip squares", ".\u00A0K.\u00A0\u00A0\u00A0\u00A0q",
         {"..K.....", "q.......", "........", "........", "........", "........", "........", "........"}},
        {"digits, marks and other characters are ignored", "7|+-*k 8\n\u265B x K",
         {"kK......", "........", "........", "........", "........", "........", "........", "........"}},
        {"text after the 64th square is ignored", std::string(64, '.') + "KQ", empty},
        {"h1 is the last square", std::string(63, '.') + "kK",
         {"........", "........", "........", "........", "........", "........", "........", ".......k"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse_board_repr(c.text), placement_of(c.expected)) << c.name;
    }
}
