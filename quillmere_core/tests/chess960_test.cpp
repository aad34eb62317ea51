// Chess960: the castling field of its FENs, the castling rules with any
// king and rook start files, and the moves' text.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "board/board.hpp"
#include "board/castling.hpp"
#include "board/fen.hpp"
#include "board/fen_parse_error.hpp"
#include "board/move_repr.hpp"
#include "board/san.hpp"
#include "board/uci_move.hpp"
#include "board/zobrist.hpp"
#include "test_positions.hpp"

using namespace quillmere_core::board;
using quillmere_test::parse_fen_or_die;

namespace quillmere_core::board {
// Failure messages show the position rather than raw bytes.
static void PrintTo(const Board& board, std::ostream* os) { *os << board.fen(); }
}  // namespace quillmere_core::board

namespace {

constexpr const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// Kings on b1 and b8, rooks on a, e and h.
constexpr const char* THREE_ROOKS = "rk2r2r/8/8/8/8/8/8/RK2R2R w ";

Board parse960(const std::string& fen) { return parse_fen_or_die(fen, true); }

// The castling moves among the legal ones, as the king taking its rook.
std::vector<std::string> castles(const Board& board) {
    std::vector<std::string> texts;
    for (const Move move : board.legal_moves()) {
        if (move.is_castle()) {
            texts.push_back(to_string(move.to_uci(true)));
        }
    }
    return texts;
}

Move push960(Board& board, const std::string& text) {
    const OptionalMove move = board.push_uci(text);
    if (!move) {
        ADD_FAILURE() << "move not accepted: " << text << " in " << board.fen();
        return Move(0);
    }
    return move.move();
}

struct FieldCase {
    const char* castling;        // the castling field read
    const char* written;         // as the writer puts it
    CastlingFiles files;         // where the castling pieces start
};

void PrintTo(const FieldCase& c, std::ostream* out) { *out << '"' << c.castling << '"'; }

class Chess960CastlingField : public testing::TestWithParam<FieldCase> {};

}  // namespace

// Field 3 read in X-FEN and Shredder-FEN, and written back.
TEST_P(Chess960CastlingField, ReadsTheRooksAndWritesXFen) {
    const FieldCase& c = GetParam();
    const Board board = parse960(std::string(THREE_ROOKS) + c.castling + " - 0 1");
    EXPECT_EQ(board.castling_text(), c.written);
    // Only the files of rights held are compared.
    for (const Castling right : {Castling::WHITE_KINGSIDE, Castling::WHITE_QUEENSIDE, Castling::BLACK_KINGSIDE,
                                 Castling::BLACK_QUEENSIDE}) {
        if (board.castling.contains(right)) {
            EXPECT_EQ(board.castling_files().rook_square(right), c.files.rook_square(right)) << right.bits;
            const Color color = right.intersects(Castling::WHITE) ? Color::White : Color::Black;
            EXPECT_EQ(board.castling_files().king_square(color), c.files.king_square(color));
        }
    }
    // What is written reads back as the same position.
    const Board again = parse960(board.fen());
    EXPECT_EQ(again.castling, board.castling);
    EXPECT_EQ(again.fen(), board.fen());
    EXPECT_EQ(again.zobrist_hash, board.zobrist_hash);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, Chess960CastlingField,
    testing::Values(
        // K and Q take the outermost rooks; so do the files a and h.
        FieldCase{"KQkq", "KQkq", {{1, 1}, {7, 0, 7, 0}}},
        FieldCase{"HAha", "KQkq", {{1, 1}, {7, 0, 7, 0}}},
        // The inner kingside rook has only its file for a name.
        FieldCase{"EAea", "EQeq", {{1, 1}, {4, 0, 4, 0}}},
        FieldCase{"EQeq", "EQeq", {{1, 1}, {4, 0, 4, 0}}},
        FieldCase{"Ea", "Eq", {{1, 1}, {4, 0, 4, 0}}},
        // A later letter for the same right replaces the earlier one.
        FieldCase{"EH", "K", {{1, 1}, {7, 0, 7, 0}}},
        FieldCase{"HE", "E", {{1, 1}, {4, 0, 7, 0}}},
        // Rights without their rook are dropped: no rook on c1, the king's
        // own file, lower-case letters naming Black's rank.
        FieldCase{"C", "-", {}},
        FieldCase{"B", "-", {}},
        FieldCase{"-", "-", {}},
        FieldCase{"", "-", {}}),
    [](const testing::TestParamInfo<FieldCase>& test) {
        std::string name = test.param.castling;
        for (char& ch : name) {
            if (ch == '-') ch = '_';
        }
        return "Field" + std::to_string(test.index) + "_" + (name.empty() ? std::string("empty") : name);
    });

TEST(Chess960Fen, DropsRightsWhoseKingIsOffItsBackRank) {
    const Board board = parse960("r3k2r/8/8/8/8/8/4K3/R6R w HAha - 0 1");
    EXPECT_EQ(board.castling_text(), "kq");
}

TEST(Chess960Fen, RefusesOtherCharacters) {
    for (const char* field : {"KQkx", "K-", "1", "KQkqi"}) {
        SCOPED_TRACE(field);
        const auto board = Board::try_parse_fen(std::string(THREE_ROOKS) + field + " - 0 1", true);
        ASSERT_FALSE(board);
        EXPECT_EQ(board.error().text(),
                  "Expected `-` or some combination of `KQkq` and rook files (`A`..`H`, `a`..`h`) as the castling "
                  "state");
    }
}

// Without Chess960 the field is read as it always was: file letters are
// refused and KQkq needs the king on e1 and the rooks in the corners.
TEST(Chess960Fen, StandardReadingIsUnchanged) {
    const auto shredder = Board::try_parse_fen(std::string(THREE_ROOKS) + "HAha - 0 1");
    ASSERT_FALSE(shredder);
    EXPECT_EQ(shredder.error().text(), "Expected `-` or some combination of `KQkq` as the castling state");
    EXPECT_EQ(parse_fen_or_die(std::string(THREE_ROOKS) + "KQkq - 0 1").castling_text(), "-");
}

// A standard position read as a Chess960 one is the same board: the same
// rights, files, hash and moves (castling included) as read without.
TEST(Chess960Fen, StandardPositionsAreTheSameBoard) {
    for (const char* fen : {START, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R b Kq - 0 1"}) {
        SCOPED_TRACE(fen);
        EXPECT_EQ(parse960(fen), parse_fen_or_die(fen));
    }
    EXPECT_EQ(parse960("r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1"),
              parse_fen_or_die("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"));
    EXPECT_EQ(parse960(START).castling_files(), CastlingFiles::STANDARD);
}

// The castling moves the rules allow, by rule.
TEST(Chess960Castling, TheRulesDecide) {
    struct Case {
        const char* name;
        const char* fen;
        std::vector<std::string> castles;
    };
    const Case cases[] = {
        {"king between its rooks on b1", "1k6/8/8/8/8/8/8/RK5R w HA - 0 1", {"b1h1", "b1a1"}},
        {"king and rook adjacent", "1k6/8/8/8/8/8/8/R4KR1 w GA - 0 1", {"f1g1", "f1a1"}},
        {"king already on g1", "1k6/8/8/8/8/8/8/6KR w H - 0 1", {"g1h1"}},
        {"rooks already on f1 and d1", "1k6/8/8/8/8/8/8/3RKR2 w FD - 0 1", {"e1f1", "e1d1"}},
        {"king to its own rook's square", "1k6/8/8/8/8/8/8/2RK4 w C - 0 1", {"d1c1"}},
        {"a piece on the king's path", "1k6/8/8/8/8/8/8/RK2N2R w HA - 0 1", {"b1a1"}},
        {"a piece on the rook's path only", "1k6/8/8/8/8/8/8/RK1N4 w A - 0 1", {}},
        {"the other rook on the path", "1k6/8/8/8/8/8/8/1K2R2R w H - 0 1", {}},
        {"the other rook beyond the destination", "1k6/8/8/8/8/8/8/1K2R2R w E - 0 1", {"b1e1"}},
        // d1 is on the king's path kingside, on the rook's path only queenside.
        {"an attacked square on the king's path", "1k6/8/8/8/8/3r4/8/RK5R w HA - 0 1", {"b1a1"}},
        {"a rook's square may be attacked", "1k5r/8/8/8/8/8/8/RK5R w HA - 0 1", {"b1h1", "b1a1"}},
        {"in check", "1k6/8/8/8/8/8/8/Rr2K2R w HA - 0 1", {}},
        {"the rook shielded the king from a rook", "4k3/8/8/8/8/8/8/rRK4R w HB - 0 1", {"c1h1"}},
        {"the rook shielded the destination from a queen", "4k3/8/8/8/8/8/8/qR1K3R w HB - 0 1", {"d1h1"}},
        {"a bishop does not attack along the rank", "4k3/8/8/8/8/8/8/bRK4R w HB - 0 1", {"c1h1", "c1b1"}},
        {"Black", "r3k1r1/8/8/8/8/8/8/4K3 b ga - 0 1", {"e8g8", "e8a8"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(castles(parse960(c.fen)), c.castles) << c.fen;
    }
}

// Castling spelled as the king taking its rook, made and taken back: the
// king on the g- or c-file, the rook beside it, the rights gone, the hash as
// if read from the new FEN; taking it back restores the board exactly.
TEST(Chess960Castling, MakesAndTakesBackEveryKind) {
    struct Case {
        const char* fen;
        const char* move;
        const char* after;
    };
    const Case cases[] = {
        // The king stays on g1.
        {"1k6/8/8/8/8/8/8/R5KR w HA - 0 1", "g1h1", "1k6/8/8/8/8/8/8/R4RK1 b - - 1 1"},
        // King and rook trade squares.
        {"1k6/8/8/8/8/8/8/R4KR1 w GA - 0 1", "f1g1", "1k6/8/8/8/8/8/8/R4RK1 b - - 1 1"},
        // The rook stays on f1.
        {"1k6/8/8/8/8/8/8/R3KR2 w FA - 0 1", "e1f1", "1k6/8/8/8/8/8/8/R4RK1 b - - 1 1"},
        // The king lands on its rook's square c1.
        {"1k6/8/8/8/8/8/8/2RK3R w HC - 0 1", "d1c1", "1k6/8/8/8/8/8/8/2KR3R b - - 1 1"},
        // From b1 queenside and kingside.
        {"1k6/8/8/8/8/8/8/RK5R w HA - 0 1", "b1a1", "1k6/8/8/8/8/8/8/2KR3R b - - 1 1"},
        {"1k6/8/8/8/8/8/8/RK5R w HA - 0 1", "b1h1", "1k6/8/8/8/8/8/8/R4RK1 b - - 1 1"},
        // Black keeps White's rights.
        {"r5kr/8/8/8/8/8/8/RK5R b AHah - 3 9", "g8a8", "2kr3r/8/8/8/8/8/8/RK5R w KQ - 4 10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.move);
        Board board = parse960(c.fen);
        const Board before = board;
        const Move move = push960(board, c.move);
        EXPECT_TRUE(move.is_castle());
        EXPECT_EQ(board.fen(), c.after);
        EXPECT_EQ(board.zobrist_hash, parse960(c.after).zobrist_hash);
        EXPECT_EQ(board.pop_move(), OptionalMove(move));
        EXPECT_EQ(board, before);
    }
}

// A right goes with its own rook: the rook leaving its start square or
// taken there, or the king moving. Other rooks, even in the corners, do
// not touch it.
TEST(Chess960Castling, RightsGoWithTheirRook) {
    struct Case {
        const char* fen;
        const char* move;
        const char* rights_after;
    };
    const Case cases[] = {
        {"rk2r2r/8/8/8/8/8/8/RK2R2R w EAea - 0 1", "e1e2", "Qeq"},
        // The e1 rook, now the outermost, is written K.
        {"rk2r2r/8/8/8/8/8/8/RK2R2R w EAea - 0 1", "h1h2", "KQeq"},
        {"rk2r2r/8/8/8/8/8/8/RK2R2R w EAea - 0 1", "e1e8", "Qq"},
        {"rk2r2r/8/8/8/8/8/8/RK2R2R w EAea - 0 1", "b1c2", "eq"},
        {"rk2r2r/8/8/8/8/8/8/RK2R2R b EAea - 0 1", "h8h1", "KQkq"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.move);
        Board board = parse960(c.fen);
        push960(board, c.move);
        EXPECT_EQ(board.castling_text(), c.rights_after);
    }
}

// Castling is read in both spellings, and an ordinary move of the same
// text comes first: with the king on f1 and its rook on h1, "f1g1" is the
// king's step and only "f1h1" castles.
TEST(Chess960Castling, ReadsBothSpellingsOrdinaryMovesFirst) {
    const Board board = parse960("1k6/8/8/8/8/8/8/5K1R w H - 0 1");
    const OptionalMove step = board.get_move(Square::F1, Square::G1, std::nullopt);
    ASSERT_TRUE(step);
    EXPECT_FALSE(step.move().is_castle());
    const OptionalMove castle = board.get_move(Square::F1, Square::H1, std::nullopt);
    ASSERT_TRUE(castle);
    EXPECT_TRUE(castle.move().is_castle());
    EXPECT_EQ(castle.move().to(), Square::G1);

    // Where no ordinary move has the text, the king's destination reads as
    // castling too.
    const Board b1 = parse960("1k6/8/8/8/8/8/8/RK5R w HA - 0 1");
    EXPECT_EQ(b1.get_move(Square::B1, Square::G1, std::nullopt), b1.get_move(Square::B1, Square::H1, std::nullopt));
}

TEST(Chess960Castling, MoveTextAndSan) {
    struct Case {
        const char* fen;
        const char* move;
        const char* standard_text;
        const char* chess960_text;
        const char* san;
    };
    const Case cases[] = {
        {START, "e2e4", "e2e4", "e2e4", "e4"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1h1", "e1g1", "e1h1", "O-O"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1a1", "e1c1", "e1a1", "O-O-O"},
        {"1k6/8/8/8/8/8/8/R5KR w HA - 0 1", "g1h1", "g1g1", "g1h1", "O-O"},
        {"1k6/8/8/8/8/8/8/R5KR w HA - 0 1", "g1a1", "g1c1", "g1a1", "O-O-O"},
        {"1k6/8/8/8/8/8/8/RK5R w HA - 0 1", "b1a1", "b1c1", "b1a1", "O-O-O"},
        // The king's destination is its rook's square: both spellings agree.
        {"3k4/8/8/8/8/8/8/2R1K3 w C - 0 1", "e1c1", "e1c1", "e1c1", "O-O-O+"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.move);
        const Board board = parse960(c.fen);
        const auto uci = parse_uci_move(c.move);
        ASSERT_TRUE(uci);
        const OptionalMove move = board.get_move(uci->from, uci->to, uci->promotion);
        ASSERT_TRUE(move);
        EXPECT_EQ(to_string(move.move().to_uci()), c.standard_text);
        EXPECT_EQ(to_string(move.move().to_uci(false)), c.standard_text);
        EXPECT_EQ(to_string(move.move().to_uci(true)), c.chess960_text);
        const auto san = board.get_san(move.move());
        ASSERT_TRUE(san);
        EXPECT_EQ(to_string(*san), c.san);
    }
}

// Standard castling keeps its move values: the rook's start is written
// into a castling move only when it is off its corner.
TEST(Chess960Castling, StandardCastlingKeepsItsValue) {
    const Board board = parse_fen_or_die("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    const OptionalMove kingside = board.get_move(Square::E1, Square::G1, std::nullopt);
    ASSERT_TRUE(kingside);
    EXPECT_EQ(kingside.move().value, Move::pack(4, 6, code_of(Piece::WhiteKing), 0, 0, MoveFlags::CASTLE.bits));
    const Board inner = parse960("1k6/8/8/8/8/8/8/R3KR2 w FA - 0 1");
    const OptionalMove with_f_rook = inner.get_move(Square::E1, Square::F1, std::nullopt);
    ASSERT_TRUE(with_f_rook);
    EXPECT_NE(with_f_rook.move().value, kingside.move().value);
    EXPECT_EQ(with_f_rook.move().castling_rook().from, Square::F1);
    EXPECT_EQ(with_f_rook.move().castling_rook().to, Square::F1);
}

// Random games from Chess960 start positions: every position written and
// read back is the same position with the same moves.
// Read as standard chess, a Chess960 board keeps only the rights standard
// chess can have (the king on the e-file, the rook in its corner): it is
// then the board a standard FEN of it gives, history and hashes alike, so
// that no castling has the text of another move.
TEST(Chess960Castling, StandardReadingKeepsOnlyStandardRights) {
    struct Case {
        const char* chess960;  // read under Chess960 rules
        const char* standard;  // the same board as standard chess reads it
    };
    const Case cases[] = {
        {"rk6/8/8/8/8/8/8/RK6 w Aa - 0 1", "rk6/8/8/8/8/8/8/RK6 w - - 0 1"},
        {"rk2r2r/8/8/8/8/8/8/RK2R2R w HAha - 0 1", "rk2r2r/8/8/8/8/8/8/RK2R2R w - - 0 1"},
        {"4k1r1/8/8/8/8/8/8/4K1R1 w Gg - 0 1", "4k1r1/8/8/8/8/8/8/4K1R1 w - - 0 1"},
        // The e-file king keeps the right of its corner rook only.
        {"1r2k2r/8/8/8/8/8/8/1R2K2R w KQkq - 0 1", "1r2k2r/8/8/8/8/8/8/1R2K2R w Kk - 0 1"},
        {"r3k1r1/8/8/8/8/8/8/R3K1R1 b KQkq - 3 9", "r3k1r1/8/8/8/8/8/8/R3K1R1 b Qq - 3 9"},
        // A standard position is unchanged.
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"},
        {START, START},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chess960);
        Board board = parse960(c.chess960);
        board.keep_standard_castling();
        EXPECT_EQ(board, parse_fen_or_die(c.standard));
        EXPECT_EQ(board.castling_files(), CastlingFiles::STANDARD);
    }

    // The moves before it are read so too: taking them back gives the
    // standard reading of the earlier board.
    Board board = parse960("rk6/p7/8/8/8/8/P7/RK6 w Aa - 0 1");
    push960(board, "a2a3");
    push960(board, "a7a6");
    board.keep_standard_castling();
    EXPECT_EQ(board.zobrist_hash, parse_fen_or_die("rk6/8/p7/8/8/P7/8/RK6 w - - 0 2").zobrist_hash);
    board.pop_move();
    board.pop_move();
    EXPECT_EQ(board, parse_fen_or_die("rk6/p7/8/8/8/8/P7/RK6 w - - 0 1"));
    // Every legal move has a text of its own.
    std::vector<std::string> texts;
    for (const Move move : board.legal_moves()) texts.push_back(to_string(move.to_uci(false)));
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(std::adjacent_find(texts.begin(), texts.end()), texts.end());
}

TEST(Chess960Fen, RoundTripsPositionsOfRandomGames) {
    quillmere_test::TestRng rng(960);
    const char* starts[] = {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1",
                            "rkrnnqbb/pppppppp/8/8/8/8/PPPPPPPP/RKRNNQBB w KQkq - 0 1",
                            "qrkbbnnr/pppppppp/8/8/8/8/PPPPPPPP/QRKBBNNR w KQkq - 0 1",
                            "nrbbqkrn/pppppppp/8/8/8/8/PPPPPPPP/NRBBQKRN w KQkq - 0 1"};
    std::size_t castled = 0;
    for (int game = 0; game < 40; ++game) {
        Board board = parse960(starts[game % 4]);
        for (int ply = 0; ply < 80; ++ply) {
            const auto moves = board.legal_moves();
            if (moves.empty()) {
                break;
            }
            const Board read = parse960(board.fen());
            EXPECT_EQ(read.fen(), board.fen());
            EXPECT_EQ(read.zobrist_hash, board.zobrist_hash) << board.fen();
            EXPECT_EQ(read.legal_moves(), moves) << board.fen();
            // Castle when possible, half of the time.
            Move chosen = moves[rng.below(moves.size())];
            const auto castle = std::find_if(moves.begin(), moves.end(), [](Move m) { return m.is_castle(); });
            if (castle != moves.end() && rng.below(2) == 0) {
                chosen = *castle;
            }
            castled += chosen.is_castle();
            board.push_move_unchecked(chosen);
        }
    }
    EXPECT_GT(castled, 10u);
}
