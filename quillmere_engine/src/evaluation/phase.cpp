/*
 * Replays the starting set through apply_phase at compile time, so a change to a weight that moves
 * the sum off FULL_PHASE stops the build.
 */
#include "evaluation/phase.hpp"

namespace quillmere_engine::evaluation::phase {

namespace {

using quillmere_core::board::Piece;

// The starting set: 4 knights, 4 bishops, 4 rooks and 2 queens make 24.
constexpr std::uint32_t starting_set_phase() {
    Phase phase;
    for (const Piece p : {Piece::WhiteKnight, Piece::WhiteBishop, Piece::WhiteRook, Piece::BlackKnight,
                          Piece::BlackBishop, Piece::BlackRook}) {
        phase.apply_phase(p);
        phase.apply_phase(p);
    }
    phase.apply_phase(Piece::WhiteQueen);
    phase.apply_phase(Piece::BlackQueen);
    // Pawns and kings weigh 0, so the sum stays at 16 from the minor pieces and rooks plus 8 from
    // the queens.
    for (int i = 0; i < 8; ++i) {
        phase.apply_phase(Piece::WhitePawn);
        phase.apply_phase(Piece::BlackPawn);
    }
    phase.apply_phase(Piece::WhiteKing);
    phase.apply_phase(Piece::BlackKing);
    return phase.value;
}

static_assert(starting_set_phase() == FULL_PHASE);

}  // namespace

}  // namespace quillmere_engine::evaluation::phase
