#include "move_gen/move_generator.hpp"

#include "move_gen/attacks.hpp"
#include "move_gen/pseudo_legal/pawn_moves.hpp"
#include "util/fatal.hpp"

namespace quillmere_core::move_gen {

using board::PieceType;

template <typename Output>
BasicMoveGenerator<Output>::BasicMoveGenerator(const board::BoardRepr& placement_, Color to_move_,
                                               std::optional<Square> en_passant_, Castling castling_,
                                               MoveGenFlags flags_, Output output, const CastlingPaths& paths_)
    : empty_squares(~placement_.occupied()),
      occupied(placement_.occupied()),
      placement(placement_),
      out(output),
      castling(castling_),
      castling_paths(paths_),
      flags(flags_),
      to_move(to_move_),
      en_passant(en_passant_) {}

template <typename Output>
MoveGenResult BasicMoveGenerator<Output>::legal_moves() {
    if constexpr (!Output::COUNTS_ONLY) {
        // An upper bound on the moves of the side to move: the most a piece
        // of each kind can have on any board (a pawn on its seventh rank:
        // three targets times four promotions), plus castling.
        const Bitboard pawns = placement.of(to_move, board::PieceType::Pawn);
        const Bitboard promoting = pawns & Bitboard::rank(to_move == Color::White ? 6 : 1);
        out.prepare(27 * placement.of(to_move, board::PieceType::Queen).count() +
                    14 * placement.of(to_move, board::PieceType::Rook).count() +
                    13 * placement.of(to_move, board::PieceType::Bishop).count() +
                    8 * placement.of(to_move, board::PieceType::Knight).count() + 4 * pawns.count() +
                    8 * promoting.count() + 8 + 2);
    }
    const MoveGenResult result = to_move == Color::White ? generate<Color::White>() : generate<Color::Black>();
    out.finish();
    return result;
}

template <typename Output>
template <Color Us>
inline void BasicMoveGenerator<Output>::append_piece_moves(Piece piece, Square from, Bitboard quiet,
                                                            Bitboard captures) {
    if constexpr (Output::COUNTS_ONLY) {
        out.add((quiet | captures).count());
        return;
    }
    out.reserve((quiet | captures).count());
    const unsigned origin = board::index_of(from);
    const unsigned code = board::code_of(piece);
    for (const Square to : quiet) {
        out.append(Move::pack(origin, board::index_of(to), code));
    }
    bool found = true;
    for (const Square to : captures) {
        const std::uint32_t captured = captured_code(board::opposite(Us), to);
        found &= captured != 0;
        out.append(Move::pack(origin, board::index_of(to), code, captured));
    }
    check_captured(found);
}

template <typename Output>
template <Color Us>
void BasicMoveGenerator<Output>::gen_moves_for_pinned_slider(Square from, Piece piece, Bitboard capture_targets,
                                                             Bitboard quiet_targets) {
    append_piece_moves<Us>(piece, from, quiet_targets, capture_targets);
}

template <typename Output>
template <Color Us>
MoveGenResult BasicMoveGenerator<Output>::generate() {
    constexpr Color them = board::opposite(Us);
    const auto ours = [this](PieceType t) { return placement.of(Us, t); };
    const auto theirs = [this](PieceType t) { return placement.of(them, t); };
    const Bitboard own = placement[Us];
    const Bitboard enemy = placement[them];

    const Bitboard king_board = ours(PieceType::King);
    if (king_board.is_empty()) [[unlikely]] {
        util::fatal("No kings encountered during move generation");
    }
    const Square king = king_board.first();

    Bitboard capture_mask = flags.contains(GEN_CAPTURES) ? Bitboard::full() : Bitboard();
    Bitboard quiet_mask = flags.contains(GEN_QUIET_MOVES) ? Bitboard::full() : Bitboard();

    // Squares the enemy attacks, sliders looking through our king, so that
    // the king cannot step back along a checking line. Only king moves and
    // castling ask about them, so a king with nowhere to go skips the map.
    const Bitboard king_reach = king_attacks(king) & ((empty_squares & quiet_mask) | (enemy & capture_mask));
    const bool may_castle =
        quiet_mask.any() && castling.intersects(Us == Color::White ? Castling::WHITE : Castling::BLACK);
    const bool mapped = king_reach.any() || may_castle;
    const Bitboard danger = mapped ? attacked_squares(placement, Us, occupied - king_board) : Bitboard();

    // 1. King moves: quiet ones first, then captures.
    const Bitboard king_targets = king_reach - danger;
    append_piece_moves<Us>(board::make_piece(Us, PieceType::King), king, king_targets & empty_squares,
                           king_targets & enemy);

    // 2. Checkers. Where the attacks are mapped, the king stands in them
    // exactly when it is in check; otherwise there is nothing to look for.
    const Bitboard their_queens = theirs(PieceType::Queen);
    const Bitboard their_straight = theirs(PieceType::Rook) | their_queens;
    const Bitboard their_diagonal = theirs(PieceType::Bishop) | their_queens;
    Bitboard checkers;
    if (!mapped || danger.contains(king)) {
        checkers = (theirs(PieceType::Pawn) & pawn_attacks(Us, Bitboard(king))) |
                   (theirs(PieceType::Knight) & knight_attacks(king)) |
                   (their_diagonal & bishop_attacks(king, occupied)) | (their_straight & rook_attacks(king, occupied));
    }
    const std::uint32_t checker_count = checkers.count();
    if (checker_count >= 2) {
        return {checker_count, false};
    }
    if (checker_count == 1) {
        // Only capturing the checker or blocking its line helps.
        capture_mask &= checkers;
        const Square checker = checkers.first();
        if ((their_diagonal | their_straight).contains(checker)) {
            quiet_mask &= between(king, checker);
        } else {
            quiet_mask = Bitboard();
        }
    }

    // 3. Pinned pieces move only along their pin line: a slider of the
    // line's kind along it (taking the pinner included), a pawn as its
    // routine allows; a knight or a slider of the other kind not at all.
    Bitboard pinned;
    const auto pinned_moves = [&](Bitboard pinners, PieceType slider, auto pawn_moves) {
        for (const Square pinner : pinners) {
            const Bitboard line = between(pinner, king);
            const Bitboard blockers = line & own;
            if (blockers.is_empty()) [[unlikely]] {
                util::fatal("no pinned piece between pinner and king");
            }
            const Square x = blockers.first();
            pinned |= Bitboard(x);
            const Bitboard free_line = line - Bitboard(x);
            const Piece piece = placement.piece_with_color_at(Us, x);
            const PieceType type = board::type_of(piece);
            if (type == slider || type == PieceType::Queen) {
                gen_moves_for_pinned_slider<Us>(x, piece, Bitboard(pinner) & capture_mask, free_line & quiet_mask);
            } else if (type == PieceType::Pawn) {
                pawn_moves(Bitboard(pinner), Bitboard(x), free_line);
            }
        }
    };
    // Only sliders on the king's lines can pin; on an empty board those are
    // the attacks for occupancy 0. Most positions skip the x-ray lookups.
    if ((rook_attacks(king, Bitboard()) & their_straight).any()) {
        const Bitboard first = rook_attacks(king, occupied);
        const Bitboard pinners = (first ^ rook_attacks(king, occupied - (first & own))) & their_straight;
        // A pawn pinned along a file may still advance along it.
        pinned_moves(pinners, PieceType::Rook, [&](Bitboard, Bitboard pawn, Bitboard free_line) {
            pseudo_legal_pawn_pushes<Us>(free_line & quiet_mask, pawn);
        });
    }
    if ((bishop_attacks(king, Bitboard()) & their_diagonal).any()) {
        const Bitboard first = bishop_attacks(king, occupied);
        const Bitboard pinners = (first ^ bishop_attacks(king, occupied - (first & own))) & their_diagonal;
        // A pawn pinned along a diagonal may only take the pinner.
        pinned_moves(pinners, PieceType::Bishop, [&](Bitboard pinner, Bitboard pawn, Bitboard free_line) {
            pseudo_legal_pawn_captures<Us>(pinner & capture_mask, pawn);
            pseudo_legal_en_passants<Us>(pinner & capture_mask, free_line & quiet_mask, pawn, king);
        });
    }

    // 4. Everything else, piece kind by piece kind.
    const Bitboard free = ~pinned;
    pseudo_legal_pawn_pushes<Us>(quiet_mask, free);
    pseudo_legal_pawn_captures<Us>(capture_mask, free);
    pseudo_legal_en_passants<Us>(capture_mask, quiet_mask, free, king);

    const Bitboard quiet_targets = empty_squares & quiet_mask;
    const Bitboard capture_targets = enemy & capture_mask;
    const auto piece_moves = [&](PieceType type, auto attacks) {
        const Piece piece = board::make_piece(Us, type);
        for (const Square from : ours(type) & free) {
            const Bitboard targets = attacks(from);
            append_piece_moves<Us>(piece, from, targets & quiet_targets, targets & capture_targets);
        }
    };
    piece_moves(PieceType::Knight, [&](Square s) { return knight_attacks(s); });
    piece_moves(PieceType::Bishop, [&](Square s) { return bishop_attacks(s, occupied); });
    piece_moves(PieceType::Rook, [&](Square s) { return rook_attacks(s, occupied); });
    piece_moves(PieceType::Queen, [&](Square s) { return queen_attacks(s, occupied); });

    // 5. Castling, never out of check.
    if (checker_count == 0 && flags.contains(GEN_QUIET_MOVES)) {
        castling_moves<Us>(king, danger);
    }
    return {checker_count, en_passant_generated};
}

template <typename Output>
template <Color Us>
void BasicMoveGenerator<Output>::castling_moves(Square king, Bitboard danger) {
    constexpr Castling rights_mask = Us == Color::White ? Castling::WHITE : Castling::BLACK;
    const Castling rights = castling & rights_mask;
    if (rights.is_empty()) {
        return;
    }
    // Standard castling takes its squares from the constant table, which
    // the compiler folds into the code: as fast as castling written for the
    // standard squares alone.
    if (castling_paths.standard) {
        castle_along<Us>(CastlingPaths::STANDARD, rights, king, danger);
    } else {
        castle_along<Us>(castling_paths, rights, king, danger);
    }
}

template <typename Output>
template <Color Us>
inline void BasicMoveGenerator<Output>::castle_along(const CastlingPaths& paths, Castling rights, Square king,
                                                   Bitboard danger) {
    // Rights are meant to imply king and rook on their starting squares. A
    // board set up square by square can claim rights regardless, so the
    // king's square is checked too.
    if (king != paths.king[board::color_index(Us)]) {
        return;
    }
    const Bitboard our_rooks = placement.of(Us, PieceType::Rook);
    // Every square the king or the rook crosses or lands on must be empty but
    // for the two of them, and the king's path must be safe (its start square
    // is: castling is never out of check).
    const auto try_side = [&](Castling right) {
        const CastlingPaths::Path& path = paths.paths[board::right_index(right)];
        if (!our_rooks.contains(path.rook) || (path.crossed & occupied).any() || (path.king_path & danger).any()) {
            return;
        }
        // Once the rook has left its square, the king must not stand in
        // check along the rank it shielded.
        if (!path.rook_in_corner) {
            constexpr Color them = board::opposite(Us);
            const Bitboard after = (occupied - Bitboard(king) - Bitboard(path.rook)) | Bitboard(path.king_to) |
                                   Bitboard(path.rook_to);
            const Bitboard their_straight = placement.of(them, PieceType::Rook) | placement.of(them, PieceType::Queen);
            if ((rook_attacks(path.king_to, after) & their_straight).any()) {
                return;
            }
        }
        out.reserve(1);
        out.append(Move::pack_castle(board::index_of(king), board::index_of(path.king_to),
                                     board::code_of(board::make_piece(Us, PieceType::King)),
                                     board::index_of(path.rook)));
    };
    constexpr Castling kingside = Us == Color::White ? Castling::WHITE_KINGSIDE : Castling::BLACK_KINGSIDE;
    constexpr Castling queenside = Us == Color::White ? Castling::WHITE_QUEENSIDE : Castling::BLACK_QUEENSIDE;
    if (rights.intersects(kingside)) {
        try_side(kingside);
    }
    if (rights.intersects(queenside)) {
        try_side(queenside);
    }
}

template class BasicMoveGenerator<MoveListOutput>;
template class BasicMoveGenerator<MoveCountOutput>;

}  // namespace quillmere_core::move_gen
