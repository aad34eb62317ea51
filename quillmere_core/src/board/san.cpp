/*
 * Builds the algebraic notation of a legal move and turns it into text. Board::get_san looks the
 * move up among the legal moves, describes it as castling or a regular move, then plays it on a
 * copy to see whether it gives check or mate. The to_string overloads nest in the same way: the
 * whole SAN prints its move, which prints its disambiguator.
 */
#include "board/san.hpp"

namespace quillmere_core::board {

std::optional<Disambiguator> get_san_disambiguator(Move move, const move_gen::MoveList& legal_moves) {
    const Piece piece = move.piece();
    const Square from = move.from();
    if (type_of(piece) == PieceType::Pawn && move.is_capture()) {
        return Disambiguator::File{file_of(from)};
    }

    bool any_candidate = false;
    bool shares_file = false;
    bool shares_rank = false;
    for (const Move other : legal_moves) {
        // Only another piece of the same colour and type heading for the same square counts.
        // Skipping the same from-square drops the move itself and its other promotion choices.
        if (other.piece() != piece || other.from() == from || other.to() != move.to()) {
            continue;
        }
        any_candidate = true;
        shares_file |= file_of(other.from()) == file_of(from);
        shares_rank |= rank_of(other.from()) == rank_of(from);
    }
    if (!any_candidate) {
        return std::nullopt;
    }
    // The file wins whenever it is unique, even if the rank is too: knights on b1 and f3 that both
    // reach d2 give "b". With rooks on a1 and a5 the file is shared, so the rank "1" is used.
    if (!shares_file) {
        return Disambiguator::File{file_of(from)};
    }
    if (!shares_rank) {
        return Disambiguator::Rank{rank_of(from)};
    }
    // The two flags may come from different pieces, one on the same file and one on the same rank,
    // so only the full square is sure to be unique.
    return Disambiguator::Square{from};
}

std::optional<SAN> Board::get_san(Move move) const {
    const MoveList moves = legal_moves();
    // This test must come before push_move_unchecked below, so that only a listed move is ever
    // played.
    if (!moves.contains(move)) {
        return std::nullopt;
    }

    const auto repr = [&]() -> SANRepr {
        if (move.is_castle()) {
            return SANRepr::Castle{file_of(move.to()) == 2};
        }
        std::optional<PieceType> promotion;
        if (move.is_promotion()) {
            promotion = type_of(move.promotion());
        }
        return RegularSANRepr{type_of(move.piece()), get_san_disambiguator(move, moves), move.is_capture(),
                              move.to(), promotion};
    }();

    // Playing the move on a copy leaves this position untouched, and the copy's legal moves are
    // then the opponent's replies.
    Board after = *this;
    after.push_move_unchecked(move);
    const MovesAndMeta replies = after.legal_moves_and_meta();
    const bool in_check = replies.meta.checkers > 0;
    // No replies without a checker is stalemate, which sets neither flag. At most one flag is ever
    // set here.
    return SAN{repr, in_check && !replies.moves.empty(), in_check && replies.moves.empty()};
}

std::string to_string(const Disambiguator& disambiguator) {
    // One overload for each alternative of the variant; a new alternative needs its own here.
    struct Text {
        std::string operator()(Disambiguator::File f) const { return std::string(1, static_cast<char>('a' + f.file)); }
        std::string operator()(Disambiguator::Rank r) const { return std::string(1, static_cast<char>('1' + r.rank)); }
        std::string operator()(Disambiguator::Square s) const { return to_string(s.square); }
    };
    return std::visit(Text{}, disambiguator.value);
}

std::string to_string(const RegularSANRepr& repr) {
    std::string text;
    if (repr.piece_type != PieceType::Pawn) {
        text += piece_type_char(repr.piece_type);
    }
    if (repr.disambiguator) {
        text += to_string(*repr.disambiguator);
    }
    if (repr.is_capture) {
        text += 'x';
    }
    text += to_string(repr.to);
    if (repr.promotion) {
        text += '=';
        text += piece_type_char(*repr.promotion);
    }
    return text;
}

std::string to_string(const SANRepr& repr) {
    if (const auto* castle = repr.castle()) {
        return castle->queenside ? "O-O-O" : "O-O";
    }
    // The variant has just two alternatives, so once castle() is null, regular() is not.
    return to_string(*repr.regular());
}

std::string to_string(const SAN& san) {
    std::string text = to_string(san.repr);
    if (san.check) {
        text += '+';
    }
    if (san.checkmate) {
        text += '#';
    }
    return text;
}

}  // namespace quillmere_core::board
