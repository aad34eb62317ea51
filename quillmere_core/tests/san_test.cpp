/*
 * Checks the SAN text that Board::get_san produces, in three ways. A table pins the exact text for
 * chosen positions, altered or wrong-side moves must yield nothing, and a larger sample is read
 * back. In that last test each legal move goes to get_san, its text to read_san, and the fields to
 * matching, which must find the same move again. The reader is written here without the library's
 * SAN code, so a mistake in the writer is not mirrored in it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/board.hpp"
#include "board/san.hpp"
#include "test_support.hpp"

using namespace quillmere_core::board;
using quillmere_test::parse_fen_or_die;
using quillmere_test::setup;

namespace {

constexpr std::string_view START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Looks the UCI text up on the board, so the Move carries the generator's own flags and captured
// piece. Empty both for text that does not parse and for a move get_move does not find.
std::optional<Move> find_move(const Board& board, std::string_view uci) {
    const auto parsed = parse_uci_move(uci);
    if (!parsed) {
        return std::nullopt;
    }
    const OptionalMove move = board.get_move(parsed->from, parsed->to, parsed->promotion);
    if (!move) {
        return std::nullopt;
    }
    return move.move();
}

struct SanCase {
    std::string_view fen;
    std::string_view before;  // moves played first
    std::string_view move;
    std::string_view san;
};

// The three-queen rows show the disambiguation order for moves to e4. The e1 queen is alone on its
// file, so the file is enough: Qee4. The h4 queen shares file h with h1 but is alone on rank 4:
// Q4e4. The h1 queen shares its file with h4 and its rank with e1, so it needs the whole square:
// Qh1e4.
constexpr SanCase SAN_CASES[] = {
    {START, "", "g1f3", "Nf3"},
    {START, "", "e2e4", "e4"},
    // Disambiguation by file, by rank, and by both.
    {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "", "b1d2", "Nbd2"},
    {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "", "f3d2", "Nfd2"},
    {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "", "f3e5", "Ne5"},
    {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "", "a1a3", "R1a3"},
    {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "", "a5a3", "R5a3"},
    {"8/8/1k6/8/7Q/8/8/K3Q2Q w - - 0 1", "", "h1e4", "Qh1e4"},
    {"8/8/1k6/8/7Q/8/8/K3Q2Q w - - 0 1", "", "h4e4", "Q4e4"},
    {"8/8/1k6/8/7Q/8/8/K3Q2Q w - - 0 1", "", "e1e4", "Qee4"},
    // Pawn captures always name the file; en passant is a capture.
    {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "", "e4d5", "exd5"},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "", "e5d6", "exd6"},
    {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1", "", "e4d3", "exd3"},
    // Promotions use the upper-case letter for both colours.
    {"8/4P3/8/8/8/8/8/k3K3 w - - 0 1", "", "e7e8q", "e8=Q"},
    {"8/4P3/8/8/8/8/8/k3K3 w - - 0 1", "", "e7e8n", "e8=N"},
    {"5r2/4P3/8/8/8/8/8/k3K3 w - - 0 1", "", "e7f8n", "exf8=N"},
    {"4k3/7K/8/8/8/8/4p3/3R4 b - - 0 1", "", "e2e1q", "e1=Q"},
    {"4k3/7K/8/8/8/8/4p3/3R4 b - - 0 1", "", "e2d1r", "exd1=R"},
    {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "", "e7e8q", "e8=Q+"},
    // Castling, with a check from the rook.
    {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "", "e1g1", "O-O"},
    {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "", "e1c1", "O-O-O"},
    {"r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", "", "e8g8", "O-O"},
    {"r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", "", "e8c8", "O-O-O"},
    {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "", "e1g1", "O-O+"},
    {"3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", "", "e1c1", "O-O-O+"},
    // Check, discovered check, mate, and stalemate (no suffix).
    {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "", "a1a8", "Ra8+"},
    {"4k3/8/8/8/8/8/4N3/4R1K1 w - - 0 1", "", "e2c3", "Nc3+"},
    {START, "f2f3 e7e5 g2g4", "d8h4", "Qh4#"},
    {START, "e2e4 e7e5 f1c4 b8c6 d1h5 g8f6", "h5f7", "Qxf7#"},
    {"7k/8/6K1/8/8/8/8/5Q2 w - - 0 1", "", "f1f7", "Qf7"},
};

TEST(San, WritesNotation) {
    for (const SanCase& c : SAN_CASES) {
        SCOPED_TRACE(std::string(c.fen) + " / " + std::string(c.before) + " / " + std::string(c.move));
        const Board board = setup(c.fen, c.before);
        const auto move = find_move(board, c.move);
        ASSERT_TRUE(move) << "not legal";
        const Board before = board;
        const auto san = board.get_san(*move);
        ASSERT_TRUE(san);
        EXPECT_EQ(to_string(*san), c.san);
        // A mating move sets checkmate alone, so at most one suffix applies.
        EXPECT_FALSE(san->check && san->checkmate);
        EXPECT_EQ(board, before) << "get_san changed the board";
    }
}

TEST(San, IllegalMoveHasNone) {
    const Board board = setup(START, "");
    const Move e4 = *find_move(board, "e2e4");
    MoveBuilder fields = e4.into_builder();

    // Not legal at all.
    fields.to = Square::E5;
    fields.flags = MoveFlags::NONE;
    EXPECT_FALSE(board.get_san(fields.build()));
    // The right squares but not the generator's exact move: a missing flag
    // or a made-up captured piece.
    fields = e4.into_builder();
    fields.flags = MoveFlags::NONE;
    EXPECT_FALSE(board.get_san(fields.build()));
    fields = e4.into_builder();
    fields.captured = Piece::BlackPawn;
    EXPECT_FALSE(board.get_san(fields.build()));
    // A legal move of the other side.
    const Board after_e4 = setup(START, "e2e4");
    // e7e5 is looked up on the board after e2e4, where it is legal, then offered to the starting
    // board, where White is to move.
    EXPECT_FALSE(board.get_san(*find_move(after_e4, "e7e5")));
}

// An independent SAN reader: the legal moves a SAN text describes.
struct SanFields {
    std::optional<bool> castle_queenside;  // set for castling
    PieceType piece = PieceType::Pawn;
    // File and rank of the from-square, counted from 0 and set only as far as the text names them:
    // Nbd2 gives file 1 and no rank.
    std::optional<unsigned> file;
    std::optional<unsigned> rank;
    bool capture = false;
    Square to = Square::A1;
    std::optional<PieceType> promotion;
    char suffix = 0;  // 0, '+' or '#'
};

// Accepts upper case alone: "B" is a bishop but "b" is the b-file, so bxc3 must not be taken for a
// bishop move. Pawns have no letter and give an empty result.
std::optional<PieceType> piece_of_letter(char c) {
    switch (c) {
        case 'N': return PieceType::Knight;
        case 'B': return PieceType::Bishop;
        case 'R': return PieceType::Rook;
        case 'Q': return PieceType::Queen;
        case 'K': return PieceType::King;
        default: return std::nullopt;
    }
}

bool is_file(char c) { return c >= 'a' && c <= 'h'; }
bool is_rank(char c) { return c >= '1' && c <= '8'; }

// Peels the text from the outside in, leaving the optional from-square parts for last. For exf8=N
// the promotion is cut off first, then f8 becomes the target, x marks a capture, and the remaining
// e is file 4. Anything left over at the end makes the reading fail.
std::optional<SanFields> read_san(std::string_view text) {
    SanFields fields;
    if (!text.empty() && (text.back() == '+' || text.back() == '#')) {
        fields.suffix = text.back();
        text.remove_suffix(1);
    }
    // The suffix has to be gone by now, or O-O+ would not compare equal. The target square keeps
    // its default, which matching ignores for castling.
    if (text == "O-O" || text == "O-O-O") {
        fields.castle_queenside = text.size() == 5;
        return fields;
    }
    if (text.size() >= 4 && text[text.size() - 2] == '=') {
        fields.promotion = piece_of_letter(text.back());
        if (!fields.promotion || *fields.promotion == PieceType::King) {
            return std::nullopt;
        }
        text.remove_suffix(2);
    }
    if (!text.empty() && piece_of_letter(text.front())) {
        fields.piece = *piece_of_letter(text.front());
        text.remove_prefix(1);
    }
    if (text.size() < 2 || !is_file(text[text.size() - 2]) || !is_rank(text.back())) {
        return std::nullopt;
    }
    fields.to = make_square(text[text.size() - 2] - 'a', text.back() - '1');
    text.remove_suffix(2);
    if (!text.empty() && text.back() == 'x') {
        fields.capture = true;
        text.remove_suffix(1);
    }
    // File is tried before rank, so h1 fills both fields, while a reversed 1h leaves the h behind
    // and is rejected below.
    if (!text.empty() && is_file(text.front())) {
        fields.file = text.front() - 'a';
        text.remove_prefix(1);
    }
    if (!text.empty() && is_rank(text.front())) {
        fields.rank = text.front() - '1';
        text.remove_prefix(1);
    }
    if (!text.empty()) {
        return std::nullopt;
    }
    // Pawns: a capture names exactly the from-file, a push names nothing.
    if (fields.piece == PieceType::Pawn && (fields.rank || fields.capture != fields.file.has_value())) {
        return std::nullopt;
    }
    return fields;
}

// An empty file or rank in f matches everything. More than one result means the text is ambiguous,
// none that it describes no legal move.
std::vector<Move> matching(const MoveList& legal, const SanFields& f) {
    std::vector<Move> found;
    for (const Move m : legal) {
        if (f.castle_queenside) {
            if (m.is_castle() && (file_of(m.to()) == 2) == *f.castle_queenside) {
                found.push_back(m);
            }
            continue;
        }
        std::optional<PieceType> promotion;
        if (m.is_promotion()) {
            promotion = type_of(m.promotion());
        }
        // Castling is left out so that Kg1 cannot also match O-O. Promotions are compared as
        // optionals, so a bare e8 matches none of the moves that promote there.
        if (!m.is_castle() && type_of(m.piece()) == f.piece && m.to() == f.to && m.is_capture() == f.capture &&
            promotion == f.promotion && (!f.file || file_of(m.from()) == *f.file) &&
            (!f.rank || rank_of(m.from()) == *f.rank)) {
            found.push_back(m);
        }
    }
    return found;
}

// Every legal move's SAN reads back as exactly that move, names no more of
// its from-square than needed (file before rank), and carries the check or
// mate suffix that making the move shows.
TEST(San, ReadsBackAsTheSameMove) {
    std::vector<Board> boards = quillmere_test::random_playout_boards(0x5A4E, 8, 60);
    // Fixed positions supply the rarer forms whatever the playouts contain. In the last one,
    // knights on b4, b2 and f2 all reach d3, giving N4d3, Nb2d3 and Nfd3.
    for (const std::string_view fen : {
             "8/8/1k6/8/7Q/8/8/K3Q2Q w - - 0 1",
             "r3k2r/1P4P1/8/3pP3/8/8/6p1/R3K2R w KQkq d6 0 1",
             "r3k2r/1p4p1/8/8/3Pp3/8/1P4p1/R3K2R b KQkq d3 0 1",
             "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
             "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1",
             "4k3/8/8/8/1N6/8/1N3N2/4K3 w - - 0 1",
         }) {
        boards.push_back(parse_fen_or_die(fen));
    }

    unsigned positions = 0, moves = 0;
    unsigned castles = 0, promotions = 0, en_passants = 0, checks = 0, mates = 0;
    unsigned by_file = 0, by_rank = 0, by_square = 0;
    for (const Board& board : boards) {
        ++positions;
        const MoveList legal = board.legal_moves();
        for (const Move move : legal) {
            ++moves;
            const auto san = board.get_san(move);
            ASSERT_TRUE(san) << board.fen() << " " << to_string(move.to_uci());
            const std::string text = to_string(*san);
            SCOPED_TRACE(board.fen() + " " + to_string(move.to_uci()) + " " + text);

            const auto fields = read_san(text);
            ASSERT_TRUE(fields) << "unreadable";
            const std::vector<Move> found = matching(legal, *fields);
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(found[0], move);

            // Pawns are skipped because a pawn capture names its file even when no other pawn
            // could capture there.
            if (fields->piece != PieceType::Pawn && (fields->file || fields->rank)) {
                SanFields shorter = *fields;
                shorter.file.reset();
                shorter.rank.reset();
                EXPECT_GT(matching(legal, shorter).size(), 1u) << "needless disambiguator";
                // SAN prefers the file, so a rank is justified only if the file alone leaves
                // several candidates. N4d3 passes because file b fits the knights on b4 and b2.
                if (fields->rank) {
                    shorter.file = file_of(move.from());
                    EXPECT_GT(matching(legal, shorter).size(), 1u) << "rank used where the file suffices";
                }
                // shorter still holds the file from the block above, so it is cleared before the
                // rank is tried alone. For Nb2d3, rank 2 fits both b2 and f2, so the whole square
                // is needed.
                if (fields->file && fields->rank) {
                    shorter.file.reset();
                    shorter.rank = rank_of(move.from());
                    EXPECT_GT(matching(legal, shorter).size(), 1u) << "square used where the rank suffices";
                }
                by_square += fields->file && fields->rank;
                by_file += fields->file && !fields->rank;
                by_rank += !fields->file && fields->rank;
            }

            // The expected suffix is read from the position after the move. No checkers means no
            // suffix, even without replies (stalemate); with checkers it is # when no reply exists
            // and + otherwise.
            Board after = board;
            after.push_move_unchecked(move);
            const MovesAndMeta replies = after.legal_moves_and_meta();
            const char expected_suffix = replies.meta.checkers == 0 ? 0 : replies.moves.empty() ? '#' : '+';
            EXPECT_EQ(fields->suffix, expected_suffix);

            castles += move.is_castle();
            promotions += move.is_promotion();
            en_passants += move.is_en_passant();
            checks += fields->suffix == '+';
            mates += fields->suffix == '#';
        }
    }
    // The sample must exercise every form of the notation.
    EXPECT_GT(castles, 0u);
    EXPECT_GT(promotions, 0u);
    EXPECT_GT(en_passants, 0u);
    EXPECT_GT(checks, 0u);
    EXPECT_GT(mates, 0u);
    EXPECT_GT(by_file, 0u);
    EXPECT_GT(by_rank, 0u);
    EXPECT_GT(by_square, 0u);
    std::printf("[ SAN read-back ] %u positions, %u moves (%u castles, %u promotions, %u en passant, %u checks, "
                "%u mates, disambiguated by file %u, rank %u, square %u)\n",
                positions, moves, castles, promotions, en_passants, checks, mates, by_file, by_rank, by_square);
}

}  // namespace
