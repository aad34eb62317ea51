/*
 * Answers two attack questions about a placement: which squares one side attacks, and which pieces
 * attack one square. The first goes outward from each piece, the second looks backwards from the
 * square. In both, queens are added to the rooks and to the bishops, so their two kinds of
 * movement are covered without a separate case.
 */
#include "move_gen/attacks.hpp"

namespace quillmere_core::move_gen {

using board::Color;
using board::PieceType;

Bitboard attacked_squares(const board::BoardRepr& placement, Color side, Bitboard occupancy) {
    // `side` is the side under attack, so the pieces gathered below are its opponent's.
    const Color them = board::opposite(side);
    Bitboard attacked = pawn_attacks(them, placement.of(them, PieceType::Pawn));
    for (const Square s : placement.of(them, PieceType::Knight)) {
        attacked |= knight_attacks(s);
    }
    const Bitboard queens = placement.of(them, PieceType::Queen);
    for (const Square s : placement.of(them, PieceType::Bishop) | queens) {
        attacked |= bishop_attacks(s, occupancy);
    }
    for (const Square s : placement.of(them, PieceType::Rook) | queens) {
        attacked |= rook_attacks(s, occupancy);
    }
    for (const Square s : placement.of(them, PieceType::King)) {
        attacked |= king_attacks(s);
    }
    return attacked;
}

Bitboard attackers_on(const board::BoardRepr& placement, Bitboard occupancy, Square square) {
    const Bitboard queens = placement.of(PieceType::Queen);
    const Bitboard target(square);
    // Apart from pawns, attacks are symmetric: a knight on the target reaches just the squares
    // from which a knight reaches the target.
    return ((placement.of(PieceType::Rook) | queens) & rook_attacks(square, occupancy)) |
           ((placement.of(PieceType::Bishop) | queens) & bishop_attacks(square, occupancy)) |
           (placement.of(PieceType::Knight) & knight_attacks(square)) |
           (placement.of(PieceType::King) & king_attacks(square)) |
           (placement.of(Color::Black, PieceType::Pawn) & pawn_attacks(Color::White, target)) |
           (placement.of(Color::White, PieceType::Pawn) & pawn_attacks(Color::Black, target));
}

}  // namespace quillmere_core::move_gen
