/*
 * Checks Board, the full game state: placement, side to move, castling rights, en passant square,
 * clocks, Zobrist hash and a history for taking moves back. Boards are mostly read from FEN or
 * played out with UCI moves through push, which throws when a move is refused. Two comparisons
 * recur: the state updated move by move against a board read afresh from the same FEN, and the
 * board after pop_move against the one before the moves. A pushed move or pass adds a history
 * entry with the state before it, and repetition counting depends on that history.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "board/board.hpp"
#include "board/castling.hpp"
#include "board/fen.hpp"
#include "board/move_repr.hpp"
#include "board/zobrist.hpp"
#include "test_positions.hpp"
#include "test_support.hpp"

using namespace quillmere_core::board;
using quillmere_test::parse_fen_or_die;

namespace quillmere_core::board {
// Failure messages show the position rather than raw bytes.
static void PrintTo(const Board& board, std::ostream* os) {
    *os << board.fen() << " (" << board.history.size() << " moves of history)";
}
}  // namespace quillmere_core::board

namespace {

constexpr const char* CASTLING_FEN = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";

// Throws instead of returning an empty move, so a mistyped move fails the test at once with the
// position in the message, and later checks do not run on the wrong board.
Move push(Board& board, const char* uci) {
    const OptionalMove move = board.push_uci(uci);
    if (!move) {
        throw std::runtime_error(std::string("move not accepted: ") + uci + " in " + board.fen());
    }
    return move.move();
}

void push_all(Board& board, const std::vector<const char*>& moves) {
    for (const char* uci : moves) {
        push(board, uci);
    }
}

}  // namespace

TEST(BoardMoves, PushAndPopRestoreTheStart) {
    Board board;
    const Board start = board;
    EXPECT_EQ(start, Board::starting_position());
    EXPECT_TRUE(start.history.empty());

    const Move e4 = push(board, "e2e4");
    EXPECT_EQ(board.to_move, Color::Black);
    EXPECT_EQ(board.en_passant, Square::E3);
    EXPECT_EQ(board.halfmove_clock, 0u);
    EXPECT_EQ(board.fullmove_number, 1u);
    EXPECT_TRUE(e4.is_double_pawn_push());
    // Each change is one XOR: the pawn off E2, the pawn onto E4, the turn, and the new en passant
    // square. No other key may enter, since the castling rights are unchanged.
    EXPECT_EQ(board.zobrist_hash.value,
              start.zobrist_hash.value ^ ZobristHash::piece(Piece::WhitePawn, Square::E2) ^
                  ZobristHash::piece(Piece::WhitePawn, Square::E4) ^ ZobristHash::color(Color::Black) ^
                  ZobristHash::en_passant(Square::E3));
    ASSERT_EQ(board.history.size(), 1u);
    // The entry holds the state before the move: the old hash, clocks 0 and 1, full rights and no
    // en passant square. The move alone does not tell these, so taking it back depends on them.
    EXPECT_EQ(board.history[0], (HistoryEntry{start.zobrist_hash, e4, 0, 1, Castling::ALL, std::nullopt}));

    const Move e5 = push(board, "e7e5");
    EXPECT_EQ(board.to_move, Color::White);
    EXPECT_EQ(board.en_passant, Square::E6);
    EXPECT_EQ(board.fullmove_number, 2u);

    EXPECT_EQ(board.pop_move(), OptionalMove(e5));
    EXPECT_EQ(board.pop_move(), OptionalMove(e4));
    EXPECT_EQ(board, start);
    // With an empty history pop_move returns an empty move and changes nothing.
    EXPECT_EQ(board.pop_move(), OptionalMove());
    EXPECT_EQ(board, start);
}

// The hash, placement and state kept up move by move agree with a board
// read afresh from the same position, and taking every move back returns
// exactly the board the moves started from.
TEST(BoardMoves, IncrementalStateMatchesAFreshBoard) {
    constexpr unsigned PER_POSITION = 3;
    const auto boards = quillmere_test::random_playout_boards(11, PER_POSITION, 80);
    for (std::size_t i = 0; i < boards.size(); ++i) {
        Board board = boards[i];
        SCOPED_TRACE(board.fen());
        const Board fresh = parse_fen_or_die(board.fen());
        EXPECT_EQ(board.placement, fresh.placement);
        EXPECT_EQ(board.zobrist_hash, fresh.zobrist_hash);

        while (!board.history.empty()) {
            ASSERT_TRUE(board.pop_move());
        }
        // The boards come in groups of PER_POSITION for each starting FEN: with 3 per position,
        // boards 0 to 2 belong to the first FEN and 3 to 5 to the second.
        EXPECT_EQ(board, parse_fen_or_die(quillmere_test::BENCH_FENS[i / PER_POSITION]));
    }
}

TEST(BoardMoves, Clocks) {
    Board board = parse_fen_or_die("4k3/7p/8/3pn3/4P3/8/8/4K1N1 w - - 5 10");
    struct Step {
        const char* move;
        std::uint32_t halfmove_clock;
        std::uint32_t fullmove_number;
    };
    // The halfmove clock starts at 5, rises to 6 on the quiet knight move and falls to 0 on a pawn
    // move or capture. The fullmove number rises only after Black's moves, here h7h6 and e8e7.
    for (const Step& step : {Step{"g1f3", 6, 10},   // knight move
                             Step{"h7h6", 0, 11},   // pawn move; Black's move ends the move pair
                             Step{"f3e5", 0, 11},   // knight capture
                             Step{"e8e7", 1, 12},
                             Step{"e4d5", 0, 12}}) {  // pawn capture
        push(board, step.move);
        EXPECT_EQ(board.halfmove_clock, step.halfmove_clock) << step.move;
        EXPECT_EQ(board.fullmove_number, step.fullmove_number) << step.move;
    }
    board.pop_move();
    board.pop_move();
    EXPECT_EQ(board.halfmove_clock, 0u);
    EXPECT_EQ(board.fullmove_number, 11u);
}

// Clocks that a FEN starts at their largest value stay there instead of
// wrapping around to 0, and taking the moves back restores them exactly.
TEST(BoardMoves, ClocksStopAtTheirLargestValue) {
    constexpr std::uint32_t MAX = 4294967295;
    struct Case {
        const char* fen;
        const char* moves;  // "0000" passes
        std::uint32_t halfmove_clock;
        std::uint32_t fullmove_number;
    };
    // The cases starting one below the limit first reach it and then have to stay there. With
    // three passes, the first lifts the halfmove clock to the limit, the second lifts the move
    // number, and the third changes neither. In the last case the pawn move still resets the
    // halfmove clock to 0 while the move number stays.
    for (const Case& c : {Case{"4k3/8/8/8/8/8/8/4K1N1 b - - 4294967295 4294967295", "e8d8", MAX, MAX},
                          Case{"4k3/8/8/8/8/8/8/4K1N1 b - - 4294967295 4294967295", "0000", MAX, MAX},
                          Case{"4k3/8/8/8/8/8/8/4K1N1 w - - 4294967294 4294967294", "g1f3 e8d8", MAX, MAX},
                          Case{"4k3/8/8/8/8/8/8/4K1N1 w - - 4294967294 4294967294", "0000 0000 0000", MAX, MAX},
                          Case{"4k3/8/8/8/8/8/4P3/4K3 b - - 0 4294967295", "e8d8 e2e4", 0, MAX}}) {
        SCOPED_TRACE(std::string(c.fen) + " then " + c.moves);
        const Board start = parse_fen_or_die(c.fen);
        Board board = quillmere_test::setup(c.fen, c.moves);
        EXPECT_EQ(board.halfmove_clock, c.halfmove_clock);
        EXPECT_EQ(board.fullmove_number, c.fullmove_number);
        while (!board.history.empty()) {
            board.pop_move();
        }
        // An undo that only subtracted one would fail here, because a clock that was already at
        // its limit did not go up.
        EXPECT_EQ(board, start);
    }
}

struct RightsCase {
    const char* fen;
    const char* move;
    const char* rights_after;
};

// Test names and failure messages show the case, not the object's bytes.
void PrintTo(const RightsCase& c, std::ostream* out) { *out << c.move << " from \"" << c.fen << '"'; }

class BoardCastlingRights : public testing::TestWithParam<RightsCase> {};

TEST_P(BoardCastlingRights, LostByMoveOrCapture) {
    const RightsCase& c = GetParam();
    Board board = parse_fen_or_die(c.fen);
    const Board before = board;
    push(board, c.move);
    EXPECT_EQ(board.castling.as_fen_str(), c.rights_after);
    // The new FEN carries the reduced rights, so a key left in the hash for a lost right makes the
    // two values differ.
    EXPECT_EQ(board.zobrist_hash, parse_fen_or_die(board.fen()).zobrist_hash);
    board.pop_move();
    EXPECT_EQ(board, before);
}

// A king move gives up both of its side's rights, castling included; a rook leaving or taken on
// its corner gives up one. a1a8 does both: White's rook leaves a1 and Black's is taken on a8, so
// KQkq becomes Kk.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoardCastlingRights,
    testing::Values(RightsCase{CASTLING_FEN, "e1f1", "kq"},                    // king move
                    RightsCase{CASTLING_FEN, "e1g1", "kq"},                    // castling
                    RightsCase{"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8d8", "KQ"},
                    RightsCase{CASTLING_FEN, "h1h5", "Qkq"},                   // rook leaves h1
                    RightsCase{CASTLING_FEN, "a1a5", "Kkq"},
                    RightsCase{"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "h8h5", "KQq"},
                    RightsCase{"r3k2r/8/8/8/8/8/6B1/R3K2R w KQkq - 0 1", "g2a8", "KQk"},  // a8 rook taken
                    RightsCase{CASTLING_FEN, "a1a8", "Kk"},                    // both corners at once
                    RightsCase{"r3k2r/8/8/8/8/8/6b1/R3K2R b KQkq - 0 1", "g2h1", "Qkq"},
                    RightsCase{"r3k2r/8/8/8/8/8/8/R2RK2R w KQkq - 0 1", "d1d5", "KQkq"}));  // rook not from a corner

// A rook of either colour leaving or taken on a corner gives up that
// corner's right, and nothing else does. The FEN reader drops a right whose
// own rook is not on its corner, so these boards are built from squares.
TEST(BoardCastlingRights, TheCornerAndThePieceTypeDecide) {
    struct Case {
        const char* placement;
        Color to_move;
        Castling rights;
        const char* move;
        const char* rights_after;
    };
    const Castling white_and_black_kingside = Castling::WHITE_KINGSIDE | Castling::BLACK_KINGSIDE;
    // In the first case the knight on c1 keeps the black rook from attacking the king along the
    // rank. In the second the white rook leaves h1 and K goes, but the piece taken on h8 is a
    // knight, so k stays.
    for (const Case& c : {// a black rook leaving a1
                          Case{"4k3/8/8/8/8/8/8/r1N1K2R", Color::Black, Castling::WHITE, "a1a5", "K"},
                          // a knight taken on h8
                          Case{"4k2n/8/8/8/8/8/8/4K2R", Color::White, white_and_black_kingside, "h1h8", "k"},
                          // a knight leaving h1
                          Case{"4k3/8/8/8/8/8/8/R3K2N", Color::White, Castling::WHITE, "h1g3", "KQ"}}) {
        SCOPED_TRACE(c.move);
        const auto squares = parse_placement(c.placement);
        ASSERT_TRUE(squares);
        Board board = Board::from_squares(*squares, c.to_move, c.rights, std::nullopt, 0, 1);
        push(board, c.move);
        EXPECT_EQ(board.castling.as_fen_str(), c.rights_after);
    }
}

TEST(BoardMoves, GetMoveMatchesCastlingBothWays) {
    const Board board = parse_fen_or_die(CASTLING_FEN);
    const OptionalMove kingside = board.get_move(Square::E1, Square::G1, std::nullopt);
    ASSERT_TRUE(kingside);
    EXPECT_EQ(debug_string(kingside.move()), "Ke1-g1;c");
    // Naming the rook's square as the target gives the very same move value as naming the king's,
    // so the move found still ends on G1.
    EXPECT_EQ(board.get_move(Square::E1, Square::H1, std::nullopt), kingside);
    // The rook-square spelling ignores a promotion letter; the king-square
    // spelling does not.
    EXPECT_EQ(board.get_move(Square::E1, Square::H1, PieceType::Queen), kingside);
    EXPECT_EQ(board.get_move(Square::E1, Square::G1, PieceType::Queen), OptionalMove());

    const OptionalMove queenside = board.get_move(Square::E1, Square::C1, std::nullopt);
    ASSERT_TRUE(queenside);
    EXPECT_EQ(debug_string(queenside.move()), "Ke1-c1;c");
    EXPECT_EQ(board.get_move(Square::E1, Square::A1, std::nullopt), queenside);

    Board black = parse_fen_or_die("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1");
    EXPECT_EQ(black.get_move(Square::E8, Square::H8, std::nullopt),
              black.get_move(Square::E8, Square::G8, std::nullopt));
    EXPECT_TRUE(black.push_uci("e8a8"));
    EXPECT_EQ(black.get_piece(Square::C8), Piece::BlackKing);
    EXPECT_EQ(black.get_piece(Square::D8), Piece::BlackRook);

    // Without the right there is no castling under either spelling.
    const Board no_right = parse_fen_or_die("r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1");
    // The FEN has every right but White's kingside one, while king and rook stand on their squares
    // with nothing between them, so only the missing right can refuse the move.
    EXPECT_EQ(no_right.get_move(Square::E1, Square::G1, std::nullopt), OptionalMove());
    EXPECT_EQ(no_right.get_move(Square::E1, Square::H1, std::nullopt), OptionalMove());
}

TEST(BoardMoves, GetMoveNeedsTheExactPromotion) {
    const Board board = parse_fen_or_die("4k3/P7/8/8/8/8/8/4K3 w - - 0 1");
    // A missing letter is not read as a queen: a promotion has to be named, and king and pawn are
    // not valid choices.
    EXPECT_EQ(board.get_move(Square::A7, Square::A8, std::nullopt), OptionalMove());
    EXPECT_EQ(board.get_move(Square::A7, Square::A8, PieceType::King), OptionalMove());
    EXPECT_EQ(board.get_move(Square::A7, Square::A8, PieceType::Pawn), OptionalMove());
    const OptionalMove queen = board.get_move(Square::A7, Square::A8, PieceType::Queen);
    ASSERT_TRUE(queen);
    EXPECT_EQ(debug_string(queen.move()), "Pa7-a8=Q");
    const OptionalMove knight = board.get_move(Square::A7, Square::A8, PieceType::Knight);
    ASSERT_TRUE(knight);
    EXPECT_EQ(debug_string(knight.move()), "Pa7-a8=N");
    // A letter on a move that does not promote matches nothing.
    EXPECT_EQ(board.get_move(Square::E1, Square::E2, PieceType::Queen), OptionalMove());
    EXPECT_TRUE(board.get_move(Square::E1, Square::E2, std::nullopt));
}

TEST(BoardMoves, RefusedMovesLeaveTheBoardUnchanged) {
    Board board;
    push(board, "e2e4");
    const Board before = board;
    // Black is to move, so d2d4 and e1g1 fail for the side. e7e5q adds a letter to a move that
    // does not promote, e7e9 leaves the board, and e8e7 runs into Black's own pawn.
    for (const char* text : {"e2e5", "xyz", "", "e7e5q", "d2d4", "e1g1", "e7e9", "e8e7"}) {
        EXPECT_EQ(board.push_uci(text), OptionalMove()) << text;
        EXPECT_EQ(board, before) << text;
    }
    EXPECT_TRUE(board.push_uci("E7E5"));  // squares in either case

    // push_move_repr wants exactly a generated value.
    Board start;
    const Move d4 = start.get_move(Square::D2, Square::D4, std::nullopt).move();
    const Board untouched = start;
    // Each builder changes one field of d4: the double-push flag, the captured piece or the moving
    // piece. The squares stay right, so a match on squares alone would wrongly accept them.
    MoveBuilder without_flag = d4.into_builder();
    without_flag.flags = MoveFlags::NONE;
    MoveBuilder as_capture = d4.into_builder();
    as_capture.captured = Piece::BlackPawn;
    MoveBuilder black_piece = d4.into_builder();
    black_piece.piece = Piece::BlackPawn;
    for (const MoveBuilder& wrong : {without_flag, as_capture, black_piece}) {
        EXPECT_FALSE(start.push_move_repr(wrong.build())) << debug_string(wrong.build());
        EXPECT_EQ(start, untouched);
    }
    EXPECT_TRUE(start.push_move_repr(d4));
    Board by_text;
    push(by_text, "d2d4");
    EXPECT_EQ(start, by_text);
}

TEST(BoardMoves, NullMove) {
    Board board;
    push(board, "e2e4");
    const Board before = board;
    board.push_null_move();
    EXPECT_EQ(board.to_move, Color::White);
    EXPECT_EQ(board.en_passant, std::nullopt);
    EXPECT_EQ(board.halfmove_clock, 1u);
    EXPECT_EQ(board.fullmove_number, 2u);  // Black passed
    EXPECT_EQ(board.placement, before.placement);
    // A pass flips the turn key and takes the old en passant key out of the hash. The same Black
    // key is used here as on White's move e2e4, so it stands for the turn changing in either
    // direction.
    EXPECT_EQ(board.zobrist_hash.value, before.zobrist_hash.value ^ ZobristHash::color(Color::Black) ^
                                            ZobristHash::en_passant(Square::E3));
    ASSERT_EQ(board.history.size(), 2u);
    EXPECT_EQ(board.history.back(),
              (HistoryEntry{before.zobrist_hash, OptionalMove(), 0, 1, Castling::ALL, Square::E3}));

    // A popped pass returns an empty move, the same as an empty history does, so loops that may
    // meet passes test history.empty() and not the returned move.
    EXPECT_EQ(board.pop_move(), OptionalMove());
    EXPECT_EQ(board, before);
}

TEST(BoardRepetition, CountsEarlierOccurrencesByHash) {
    Board board;
    EXPECT_FALSE(board.current_position_repeated_at_least(1));  // no history

    const std::vector<const char*> knights_out_and_back{"g1f3", "g8f6", "f3g1", "f6g8"};
    push_all(board, knights_out_and_back);
    // Only earlier occurrences count, not the current one: after one round trip the start has
    // occurred once before, after two round trips twice.
    EXPECT_TRUE(board.current_position_repeated_at_least(1));
    EXPECT_FALSE(board.current_position_repeated_at_least(2));
    push_all(board, knights_out_and_back);
    EXPECT_TRUE(board.current_position_repeated_at_least(2));
    EXPECT_FALSE(board.current_position_repeated_at_least(3));

    // The position after 1. e4 e5 carried the en passant square e6 in its
    // hash, so coming back to it with knight moves is not a repetition.
    Board after_pawns;
    push_all(after_pawns, {"e2e4", "e7e5"});
    push_all(after_pawns, knights_out_and_back);
    EXPECT_FALSE(after_pawns.current_position_repeated_at_least(1));
    push_all(after_pawns, knights_out_and_back);
    // The second round trip returns to the position the first one ended on, which has no en
    // passant square, and that is the one earlier match. The position right after e7e5 still does
    // not count.
    EXPECT_TRUE(after_pawns.current_position_repeated_at_least(1));
    EXPECT_FALSE(after_pawns.current_position_repeated_at_least(2));
}

TEST(BoardRepetition, WalkReachesOnlyAsFarAsTheClock) {
    Board board;
    push_all(board, {"g1f3", "g8f6", "f3g1", "f6g8"});
    ASSERT_EQ(board.halfmove_clock, 4u);
    // The matching position is 4 plies back, so with the clock set to 3 the walk stops one short
    // of it. In play a capture or pawn move resets the clock, and no position from before such a
    // move can come back.
    board.halfmove_clock = 3;
    EXPECT_FALSE(board.current_position_repeated_at_least(1));
    board.halfmove_clock = 4;
    EXPECT_TRUE(board.current_position_repeated_at_least(1));

    // Null moves are walked like moves: two passes repeat the position.
    Board passing = parse_fen_or_die("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    passing.push_null_move();
    passing.push_null_move();
    EXPECT_TRUE(passing.current_position_repeated_at_least(1));
    passing.halfmove_clock = 1;
    EXPECT_FALSE(passing.current_position_repeated_at_least(1));
}

TEST(BoardState, KingAndPawnEndgame) {
    struct Case {
        const char* fen;
        bool expected;
    };
    // Pawns are not required, so two bare kings pass. Each failing case but the last adds a single
    // piece, a knight, rook, queen or bishop, on one side only.
    for (const Case& c : {Case{"4k3/8/8/8/8/8/8/4K3 w - - 0 1", true},
                          Case{"4k3/pp6/8/8/8/8/5PPP/4K3 w - - 0 1", true},
                          Case{"4k3/pp6/8/8/8/8/5PPP/4KN2 w - - 0 1", false},
                          Case{"4k3/pp1n4/8/8/8/8/5PPP/4K3 w - - 0 1", false},
                          Case{"4k3/8/8/8/8/8/8/4K2R w - - 0 1", false},
                          Case{"4kq2/8/8/8/8/8/8/4K3 w - - 0 1", false},
                          Case{"4kb2/8/8/8/8/8/8/4K3 w - - 0 1", false},
                          Case{"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false}}) {
        EXPECT_EQ(parse_fen_or_die(c.fen).is_king_and_pawn_endgame(), c.expected) << c.fen;
    }
}

TEST(BoardState, TextShowsPictureAndSummary) {
    Board board;
    EXPECT_EQ(to_string(board), to_string(board.placement) +
                                    "\nMove 1 -- White to move"
                                    "\nCastling rights: KQkq"
                                    "\nPlies since last capture or pawn push: 0");
    push(board, "e2e4");
    // The en passant part follows a tab on the castling line and appears only when a square is
    // set.
    EXPECT_EQ(to_string(board), to_string(board.placement) +
                                    "\nMove 1 -- Black to move"
                                    "\nCastling rights: KQkq\tEn passant available on e3"
                                    "\nPlies since last capture or pawn push: 0");
    const Board later = parse_fen_or_die("4k3/8/8/8/8/8/8/4K3 b - - 17 42");
    const std::string text = to_string(later);
    EXPECT_TRUE(text.starts_with("+---+---+---+---+---+---+---+---+\n"));
    EXPECT_TRUE(text.ends_with("  a   b   c   d   e   f   g   h"
                               "\nMove 42 -- Black to move"
                               "\nCastling rights: -"
                               "\nPlies since last capture or pawn push: 17"));
}

// Taking moves back keeps the history's storage, so a search that goes as
// deep again does not allocate.
TEST(BoardState, HistoryKeepsItsCapacityAcrossPops) {
    Board board = parse_fen_or_die("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    for (int i = 0; i < 600; ++i) {
        board.push_null_move();
    }
    const std::size_t capacity = board.history.capacity();
    // The address is kept as well as the capacity, because a buffer freed and allocated again
    // could have the same capacity.
    const HistoryEntry* storage = board.history.data();
    for (int i = 0; i < 600; ++i) {
        board.pop_move();
    }
    EXPECT_TRUE(board.history.empty());
    EXPECT_EQ(board.history.capacity(), capacity);
    for (int i = 0; i < 600; ++i) {
        board.push_null_move();
    }
    EXPECT_EQ(board.history.data(), storage);
}
