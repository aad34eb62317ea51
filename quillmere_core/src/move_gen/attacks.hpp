#pragma once

#include "board/bitboard.hpp"
#include "board/board_repr.hpp"
#include "board/piece.hpp"
#include "move_gen/lookups.hpp"

namespace quillmere_core::move_gen {

// The squares pawns of colour c attack (for one square: where a pawn on it
// would capture, and so where an enemy pawn must stand to capture onto it).
[[nodiscard]] constexpr Bitboard pawn_attacks(board::Color c, Bitboard pawns) {
    return c == board::Color::White ? pawns.step_north_east() | pawns.step_north_west()
                                    : pawns.step_south_west() | pawns.step_south_east();
}

// Every square attacked by the side opposite to `side`, sliders blocked by
// `occupancy` (which the caller may thin out, e.g. by lifting a king).
[[nodiscard]] Bitboard attacked_squares(const board::BoardRepr& placement, board::Color side,
                                        Bitboard occupancy);

// Every piece of either colour attacking the square, sliders seen through
// `occupancy`; pieces come from the placement whatever the occupancy says.
[[nodiscard]] Bitboard attackers_on(const board::BoardRepr& placement, Bitboard occupancy, Square square);

}  // namespace quillmere_core::move_gen
