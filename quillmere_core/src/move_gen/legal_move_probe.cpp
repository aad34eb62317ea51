#include "move_gen/legal_move_probe.hpp"

#include "move_gen/attacks.hpp"
#include "move_gen/lookups.hpp"
#include "move_gen/move_generator.hpp"

namespace quillmere_core::move_gen {

namespace {

using board::Color;
using board::PieceType;

// The pieces of Us pinned to their king, found as the generator finds
// them: the sliders on the king's lines seen through one own piece.
template <Color Us>
Bitboard pinned_pieces(const board::BoardRepr& placement, Square king, Bitboard occupied, Bitboard own) {
    constexpr Color them = board::opposite(Us);
    const Bitboard their_queens = placement.of(them, PieceType::Queen);
    const Bitboard their_straight = placement.of(them, PieceType::Rook) | their_queens;
    const Bitboard their_diagonal = placement.of(them, PieceType::Bishop) | their_queens;
    Bitboard pinners;
    if ((rook_attacks(king, Bitboard()) & their_straight).any()) {
        const Bitboard first = rook_attacks(king, occupied);
        pinners |= (first ^ rook_attacks(king, occupied - (first & own))) & their_straight;
    }
    if ((bishop_attacks(king, Bitboard()) & their_diagonal).any()) {
        const Bitboard first = bishop_attacks(king, occupied);
        pinners |= (first ^ bishop_attacks(king, occupied - (first & own))) & their_diagonal;
    }
    Bitboard pinned;
    for (const Square pinner : pinners) {
        pinned |= between(pinner, king) & own;
    }
    return pinned;
}

// Whether some piece of Us, not in check, surely has a legal move: an
// unpinned knight, pawn or slider with a square to go to (no en passant),
// or a king step onto a square no enemy piece attacks. False proves
// nothing.
template <Color Us>
bool finds_a_move(const board::BoardRepr& placement, Square king, Bitboard occupied, Bitboard own) {
    constexpr Color them = board::opposite(Us);
    const Bitboard enemy = placement[them];
    const Bitboard free = own - pinned_pieces<Us>(placement, king, occupied, own);

    const Bitboard pawns = placement.of(Us, PieceType::Pawn) & free;
    const Bitboard pushed = Us == Color::White ? pawns.step_north() : pawns.step_south();
    if ((pushed - occupied).any() || (pawn_attacks(Us, pawns) & enemy).any()) {
        return true;
    }
    for (const Square s : placement.of(Us, PieceType::Knight) & free) {
        if ((knight_attacks(s) - own).any()) {
            return true;
        }
    }
    const Bitboard queens = placement.of(Us, PieceType::Queen);
    for (const Square s : (placement.of(Us, PieceType::Bishop) | queens) & free) {
        if ((bishop_attacks(s, occupied) - own).any()) {
            return true;
        }
    }
    for (const Square s : (placement.of(Us, PieceType::Rook) | queens) & free) {
        if ((rook_attacks(s, occupied) - own).any()) {
            return true;
        }
    }
    // The king lifted off the board, so that a slider it steps away from
    // along the line still counts as attacking the square behind it.
    const Bitboard without_king = occupied - Bitboard(king);
    for (const Square to : king_attacks(king) - own) {
        if ((attackers_on(placement, without_king, to) & enemy).is_empty()) {
            return true;
        }
    }
    return false;
}

template <Color Us>
LegalMoveProbe probe(const board::BoardRepr& placement, std::optional<Square> en_passant, Castling castling,
                     const CastlingPaths& paths) {
    constexpr Color them = board::opposite(Us);
    const Bitboard king_board = placement.of(Us, PieceType::King);
    if (king_board.any()) {
        const Square king = king_board.first();
        const Bitboard occupied = placement.occupied();
        const Bitboard their_queens = placement.of(them, PieceType::Queen);
        const bool checked =
            (placement.of(them, PieceType::Pawn) & pawn_attacks(Us, Bitboard(king))).any() ||
            (placement.of(them, PieceType::Knight) & knight_attacks(king)).any() ||
            ((placement.of(them, PieceType::Bishop) | their_queens) & bishop_attacks(king, occupied)).any() ||
            ((placement.of(them, PieceType::Rook) | their_queens) & rook_attacks(king, occupied)).any();
        if (!checked && finds_a_move<Us>(placement, king, occupied, placement[Us])) {
            return {0, true};
        }
    }
    // The generator answers the rest (and stops the program without a king,
    // as it does for every caller).
    BasicMoveGenerator<MoveCountOutput> counter(placement, Us, en_passant, castling, MoveGenFlags::ALL,
                                                MoveCountOutput(), paths);
    const MoveGenResult result = counter.legal_moves();
    return {result.checkers, counter.output().count() != 0};
}

}  // namespace

LegalMoveProbe probe_legal_moves(const board::BoardRepr& placement, Color to_move, std::optional<Square> en_passant,
                                 Castling castling, const CastlingPaths& paths) {
    return to_move == Color::White ? probe<Color::White>(placement, en_passant, castling, paths)
                                   : probe<Color::Black>(placement, en_passant, castling, paths);
}

}  // namespace quillmere_core::move_gen
