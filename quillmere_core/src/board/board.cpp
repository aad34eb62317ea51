/*
 * Carries a game position through its life: it is built from squares or from the standard start,
 * changed by moves, taken back, and asked about repetition and material. Every move goes through
 * make, which saves the old state in the history, updates the placement, rights and clocks, and
 * then rebuilds the hash from them. pop_move reverses the last such step from the saved entry. The
 * castling start files feed two derived tables, so those three change together in
 * set_castling_files. Repetition checks rely on the hashes kept in the history.
 */
#include "board/board.hpp"

#include <array>

#include "board/fen.hpp"
#include "util/fatal.hpp"

namespace quillmere_core::board {

namespace {

constexpr std::string_view STARTING_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// A counter that stops at its largest value instead of wrapping around to
// 0: a FEN may start the clocks there. Compiles to an add and a conditional
// move, without a branch.
constexpr std::uint32_t saturating_add(std::uint32_t counter, std::uint32_t step) {
    // Unsigned addition wraps, so a sum below the counter shows an overflow: 4294967295 + 1 gives
    // 0, and 4294967295 is returned instead.
    const std::uint32_t sum = counter + step;
    return sum < counter ? counter : sum;
}

}  // namespace

// starting_position has to build its board through another constructor; using this one there would
// lead back into itself.
Board::Board() : Board(starting_position()) {}

// Room for a game's worth of moves, so that making moves in a search does
// not allocate.
Board::Board(std::in_place_t) { history.reserve(256); }

// The only place the start files are set, because castling_paths_ and rights_lost_ are both
// derived from them and must match. rights_lost_ is indexed by piece code * 64 + square.
void Board::set_castling_files(const CastlingFiles& files) {
    castling_files_ = files;
    castling_paths_ = move_gen::CastlingPaths(files);
    // A king moving gives up both of its side's rights; a rook leaving a
    // castling rook's start square, or taken on one, gives up that square's
    // right (whatever the rook's colour).
    std::array<std::uint8_t, 64> rook_start{};
    for (const Castling right : {Castling::WHITE_KINGSIDE, Castling::WHITE_QUEENSIDE, Castling::BLACK_KINGSIDE,
                                 Castling::BLACK_QUEENSIDE}) {
        rook_start[index_of(files.rook_square(right))] |= right.bits;
    }
    // Clears what earlier files left behind. The rows not filled below stay 0, including the one
    // for code 0, so a move that captures nothing looks up no lost right there.
    rights_lost_.fill(0);
    for (unsigned s = 0; s < 64; ++s) {
        rights_lost_[code_of(Piece::WhiteKing) * 64 + s] = Castling::WHITE.bits;
        rights_lost_[code_of(Piece::BlackKing) * 64 + s] = Castling::BLACK.bits;
        rights_lost_[code_of(Piece::WhiteRook) * 64 + s] = rook_start[s];
        rights_lost_[code_of(Piece::BlackRook) * 64 + s] = rook_start[s];
    }
}

// A right survives only if both its king and its rook started on the standard files. With the king
// on e and rooks on h and b, the kingside right stays and the queenside one goes.
void Board::keep_standard_castling() {
    if (castling_files_ == CastlingFiles::STANDARD) {
        return;
    }
    Castling standard = Castling::NONE;
    for (const Castling right : {Castling::WHITE_KINGSIDE, Castling::WHITE_QUEENSIDE, Castling::BLACK_KINGSIDE,
                                 Castling::BLACK_QUEENSIDE}) {
        const unsigned i = right_index(right);
        const unsigned colour = i < 2 ? 0 : 1;
        if (castling_files_.king[colour] == CastlingFiles::STANDARD.king[colour] &&
            castling_files_.rook[i] == CastlingFiles::STANDARD.rook[i]) {
            standard = standard | right;
        }
    }
    const auto keep = [standard](ZobristHash& hash, Castling& rights) {
        const Castling kept = rights & standard;
        // Exclusive-or takes the old rights' key out and puts the kept rights' key in, leaving the
        // rest of the hash as it was. If nothing is dropped, the two keys cancel.
        hash.value ^= ZobristHash::castling(rights) ^ ZobristHash::castling(kept);
        rights = kept;
    };
    for (HistoryEntry& entry : history) {
        keep(entry.zobrist_hash, entry.castling);
    }
    keep(zobrist_hash, castling);
    // Comes last because the loop above still compares against the old files.
    set_castling_files(CastlingFiles::STANDARD);
}

Board Board::from_squares(std::span<const Piece> squares, Color to_move, Castling castling,
                          std::optional<Square> en_passant, std::uint32_t halfmove_clock,
                          std::uint32_t fullmove_number, CastlingFiles files) {
    Board board = Board(std::in_place);
    board.set_castling_files(files);
    board.placement = BoardRepr::from_squares(squares);
    board.to_move = to_move;
    board.castling = castling;
    board.en_passant = en_passant;
    board.halfmove_clock = halfmove_clock;
    board.fullmove_number = fullmove_number;
    // The hash mixes placement, side to move, castling and en passant, so all four must be set by
    // now. The clocks take no part in it.
    board.recompute_hash();
    return board;
}

Board Board::starting_position() {
    // Read once; every later board is a copy.
    static const Board start = [] {
        auto board = try_parse_fen(STARTING_FEN);
        if (!board) {
            util::fatal("the starting position does not parse");
        }
        return std::move(board).value();
    }();
    Board board = start;
    board.history.reserve(256);  // a copy does not keep the capacity
    return board;
}

MoveList Board::legal_moves() const {
    MoveList list;
    legal_moves_ex(MoveGenFlags::ALL, list);
    return list;
}

MovesAndMeta Board::legal_moves_and_meta() const {
    MovesAndMeta result;
    result.meta = legal_moves_ex(MoveGenFlags::ALL, result.moves);
    return result;
}

// Searches the generated legal moves, so a result is legal here. For an ordinary move the
// promotion must agree both ways: a pawn reaching the last rank without a named piece finds
// nothing, and neither does a promotion named for a move that has none. With king e1 and rook h1,
// e1 to g1 and e1 to h1 both find kingside castling.
OptionalMove Board::get_move(Square from, Square to, std::optional<PieceType> promotion) const {
    for (const Move move : legal_moves()) {
        if (move.from() != from) {
            continue;
        }
        const Piece promoted = move.promotion();
        const bool promotion_matches = promotion ? (promoted != Piece::None && type_of(promoted) == *promotion)
                                                 : promoted == Piece::None;
        if (move.to() == to && promotion_matches) {
            return move;
        }
        // Castling may also be spelled as the king taking its own rook.
        if (move.is_castle() && to == move.castling_rook().from) {
            return move;
        }
    }
    return OptionalMove();
}

OptionalMove Board::push_move(Square from, Square to, std::optional<PieceType> promotion) {
    const OptionalMove move = get_move(from, to, promotion);
    if (move) {
        make(move);
    }
    return move;
}

// Text that does not parse and a move that is not legal give the same empty result, and both leave
// the board unchanged.
OptionalMove Board::push_uci(std::string_view text) {
    const auto parsed = parse_uci_move(text);
    if (!parsed) {
        return OptionalMove();
    }
    return push_move(parsed->from, parsed->to, parsed->promotion);
}

// The whole value is compared, not just its squares, since move_unchecked trusts the piece and
// captured codes inside the move; wrong codes would flip bits on the wrong bitboards.
bool Board::push_move_repr(Move move) {
    if (!legal_moves().contains(move)) {
        return false;
    }
    make(OptionalMove(move));
    return true;
}

void Board::make(OptionalMove optional_move) {
    const Color mover = to_move;
    to_move = opposite(mover);
    // Saved before the fields below are overwritten, so the entry describes the position before
    // the move. The side to move is not stored, as pop_move simply flips it back.
    history.emplace_back(zobrist_hash, optional_move, halfmove_clock, fullmove_number, castling, en_passant);
    fullmove_number = saturating_add(fullmove_number, mover == Color::Black);
    en_passant.reset();

    if (!optional_move) {
        halfmove_clock = saturating_add(halfmove_clock, 1);
    } else {
        const Move move = optional_move.move();
        const Piece piece = move.piece();
        placement.move_unchecked(move);

        const unsigned from = index_of(move.from());
        const unsigned to = index_of(move.to());
        const unsigned captured = code_of(move.captured());
        // One lookup covers the moving piece and one the captured piece. With standard files, a
        // rook going from h1 to take a rook on h8 removes both kingside rights at once.
        castling -= castling_lost_by(move);

        if (move.is_double_pawn_push()) {
            // The square passed over is the midpoint: e2 is 12 and e4 is 28, so the result is 20,
            // e3. It is set after every double push, whether or not a pawn can capture there.
            en_passant = square_at((from + to) / 2);
        }
        // An en passant capture or a promotion resets the clock through the pawn test, whatever
        // the captured code says.
        const bool resets_clock = captured != 0 || type_of(piece) == PieceType::Pawn;
        halfmove_clock = resets_clock ? 0 : saturating_add(halfmove_clock, 1);
    }
    // move_unchecked has already updated the placement's own hash; this mixes in the side, rights
    // and en passant square, which must be final by now.
    recompute_hash();
}

OptionalMove Board::pop_move() {
    if (history.empty()) {
        return OptionalMove();
    }
    const HistoryEntry& entry = history.back();
    to_move = opposite(to_move);
    const OptionalMove move = entry.move;
    if (move) {
        // Applying the same move a second time undoes it, because the placement is changed by
        // exclusive-or only.
        placement.move_unchecked(move.move());
    }
    castling = entry.castling;
    en_passant = entry.en_passant;
    halfmove_clock = entry.halfmove_clock;
    fullmove_number = entry.fullmove_number;
    zobrist_hash = entry.zobrist_hash;
    // entry refers into the history, so everything needed from it is read before it is removed.
    history.pop_back();
    return move;
}

// The checks come before first(), which on an empty set would count 64 trailing zeros and name no
// square on the board.
Square Board::get_king(Color c) const {
    const Bitboard kings = placement.of(c, PieceType::King);
    if (kings.is_empty()) {
        util::fatal("No kings found");
    }
    if (kings.more_than_one()) {
        util::fatal("Multiple kings found");
    }
    return kings.first();
}

namespace {

// The one walk over the history for repetitions: the earlier positions of the
// same side to move within the reach of the halfmove clock, each compared by
// its hash, without the en passant square's part when `BY_RULES`.
template <bool BY_RULES>
bool repeated_at_least(const Board& board, std::uint32_t n) {
    const auto key = [](ZobristHash hash, std::optional<Square> en_passant) {
        // The en passant key was mixed into the hash by exclusive-or, so applying it again cancels
        // it. Castling rights still tell positions apart.
        return BY_RULES ? hash.value ^ ZobristHash::en_passant(en_passant) : hash.value;
    };
    const std::uint64_t now = key(board.zobrist_hash, board.en_passant);
    const auto& history = board.history;
    if (history.empty()) {
        return false;
    }
    if (n == 0) {
        return true;
    }
    const std::size_t length = history.size();
    std::uint32_t count = 0;
    // The entry at length - distance is the position that many plies ago, and steps of 2 keep the
    // same side to move. Both bounds matter, since a clock read from a FEN can exceed the history.
    // After Nf3 Nf6 Ng1 Ng8 from the start, distance 2 does not match, but distance 4 reaches
    // entry 0 and counts one repetition.
    for (std::size_t distance = 2; distance <= length && distance <= board.halfmove_clock; distance += 2) {
        const auto& entry = history[length - distance];
        if (key(entry.zobrist_hash, entry.en_passant) == now && ++count >= n) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool Board::current_position_repeated_at_least(std::uint32_t n, Repetition by) const {
    return by == Repetition::ByRules ? repeated_at_least<true>(*this, n) : repeated_at_least<false>(*this, n);
}

// Compares all occupied squares with those of kings and pawns, so bare kings also count.
bool Board::is_king_and_pawn_endgame() const {
    const auto& b = placement.boards;
    const Bitboard kings_and_pawns = b[code_of(Piece::WhitePawn)] | b[code_of(Piece::WhiteKing)] |
                                     b[code_of(Piece::BlackPawn)] | b[code_of(Piece::BlackKing)];
    return placement.occupied() == kings_and_pawns;
}

std::string to_string(const Board& board) {
    std::string text = to_string(board.placement);
    text += "\nMove ";
    text += std::to_string(board.fullmove_number);
    text += " -- ";
    text += board.to_move == Color::White ? "White" : "Black";
    text += " to move\nCastling rights: ";
    text += board.castling_text();
    // Continues the castling line after a tab, so the number of lines is the same with or without
    // an en passant square.
    if (board.en_passant) {
        text += "\tEn passant available on ";
        text += to_string(*board.en_passant);
    }
    text += "\nPlies since last capture or pawn push: ";
    text += std::to_string(board.halfmove_clock);
    return text;
}

}  // namespace quillmere_core::board
