#include "move_gen/attacks.hpp"

namespace quillmere_core::move_gen {

using board::Color;
using board::PieceType;

Bitboard attacked_squares(const board::BoardRepr& placement, Color side, const Lookups& lookups,
                          Bitboard occupancy) {
    const Color them = board::opposite(side);
    Bitboard attacked = pawn_attacks(them, placement.of(them, PieceType::Pawn));
    for (const Square s : placement.of(them, PieceType::Knight)) {
        attacked |= lookups.knight(s);
    }
    const Bitboard queens = placement.of(them, PieceType::Queen);
    for (const Square s : placement.of(them, PieceType::Bishop) | queens) {
        attacked |= lookups.bishop(occupancy, s);
    }
    for (const Square s : placement.of(them, PieceType::Rook) | queens) {
        attacked |= lookups.rook(occupancy, s);
    }
    for (const Square s : placement.of(them, PieceType::King)) {
        attacked |= lookups.king(s);
    }
    return attacked;
}

Bitboard attackers_on(const board::BoardRepr& placement, Bitboard occupancy, Square square,
                      const Lookups& lookups) {
    const auto both = [&placement](PieceType t) {
        return placement.of(Color::White, t) | placement.of(Color::Black, t);
    };
    const Bitboard queens = both(PieceType::Queen);
    const Bitboard target(square);
    return ((both(PieceType::Rook) | queens) & lookups.rook(occupancy, square)) |
           ((both(PieceType::Bishop) | queens) & lookups.bishop(occupancy, square)) |
           (both(PieceType::Knight) & lookups.knight(square)) | (both(PieceType::King) & lookups.king(square)) |
           (placement.of(Color::Black, PieceType::Pawn) & pawn_attacks(Color::White, target)) |
           (placement.of(Color::White, PieceType::Pawn) & pawn_attacks(Color::Black, target));
}

}  // namespace quillmere_core::move_gen
