#include "move_ordering/see.hpp"

#include "move_gen/attacks.hpp"
#include "move_gen/lookups.hpp"

namespace quillmere_engine::move_ordering::see {

using quillmere_core::board::Color;
using quillmere_core::board::opposite;

namespace {

constexpr PieceType RECAPTURERS[] = {PieceType::Pawn, PieceType::Knight, PieceType::Bishop, PieceType::Rook,
                                     PieceType::Queen};

}  // namespace

Seer::Seer(const Board& board)
    : board_(board),
      occupied_(board.placement.occupied()),
      diagonal_sliders_(board.placement.of(PieceType::Bishop) | board.placement.of(PieceType::Queen)),
      orthogonal_sliders_(board.placement.of(PieceType::Rook) | board.placement.of(PieceType::Queen)) {}

bool Seer::see(Square from, PieceType attacker, Square to, PieceType victim, std::int32_t threshold) const {
    // The balance is always from the point of view of the side that has
    // just captured: what it is ahead by if the exchange stopped here.
    std::int32_t balance = see_value(victim) - threshold;
    if (balance < 0) {
        return false;
    }
    balance -= see_value(attacker);
    if (balance >= 0) {
        return true;  // even losing the attacker keeps the threshold
    }
    const auto& placement = board_.placement;
    // When the first recapture would leave the side that began more than a
    // pawn short, a pawn that can make it settles the exchange: the other
    // side takes with the pawn and keeps the balance whatever follows. At
    // threshold 0 that is every capture of a lesser piece.
    if (balance < -see_value(PieceType::Pawn) &&
        (placement.of(opposite(board_.to_move), PieceType::Pawn) &
         quillmere_core::move_gen::pawn_attacks(board_.to_move, Bitboard(to)))
            .any()) {
        return false;
    }
    Bitboard occupied = occupied_ - Bitboard(from);
    Bitboard attackers = quillmere_core::move_gen::attackers_on(placement, occupied, to) - Bitboard(from);
    Color colour = opposite(board_.to_move);

    while (true) {
        const Bitboard ours = attackers & placement[colour];
        PieceType next = PieceType::King;
        Bitboard next_squares;
        for (const PieceType t : RECAPTURERS) {
            next_squares = ours & placement.of(colour, t);
            if (next_squares.any()) {
                next = t;
                break;
            }
        }
        if (next == PieceType::King) {
            // Only the king is left to recapture; it may do so only when the
            // other side has nothing more to bring.
            if ((ours & placement.of(colour, PieceType::King)).any() && (attackers & placement[opposite(colour)]).is_empty()) {
                colour = opposite(colour);
            }
            break;
        }
        colour = opposite(colour);
        if (balance < -see_value(next)) {
            break;  // this recapture wins for its side even if the piece is then lost
        }
        occupied -= Bitboard(next_squares.first());
        // The recapturer may have stood in front of a slider of either colour.
        if (next == PieceType::Pawn || next == PieceType::Bishop || next == PieceType::Queen) {
            attackers |= quillmere_core::move_gen::bishop_attacks(to, occupied) & diagonal_sliders_;
        }
        if (next == PieceType::Rook || next == PieceType::Queen) {
            attackers |= quillmere_core::move_gen::rook_attacks(to, occupied) & orthogonal_sliders_;
        }
        balance = -balance - 1 - see_value(next);
        attackers &= occupied;
    }
    // The side to move after the loop is the one that ran out of good
    // captures: the exchange succeeded when that is not the side that began.
    return colour != board_.to_move;
}

}  // namespace quillmere_engine::move_ordering::see
