#pragma once

#include <array>
#include <cstdint>

#include "board/bitboard.hpp"

namespace quillmere_core::move_gen {

using board::Bitboard;
using board::Square;

// The eight ray directions; the first four grow the square index.
enum class Direction : std::uint8_t { East, North, NorthEast, NorthWest, West, South, SouthWest, SouthEast };

inline constexpr std::array<Direction, 4> ROOK_DIRECTIONS{Direction::East, Direction::North,
                                                          Direction::West, Direction::South};
inline constexpr std::array<Direction, 4> BISHOP_DIRECTIONS{Direction::NorthEast, Direction::NorthWest,
                                                            Direction::SouthWest, Direction::SouthEast};

[[nodiscard]] constexpr bool is_positive(Direction d) { return static_cast<std::uint8_t>(d) < 4; }

// [square][direction]: every square reached by stepping from the square
// until the edge, the square itself excluded.
using RayTable = std::array<std::array<Bitboard, 8>, 64>;

[[nodiscard]] constexpr Bitboard step(Bitboard b, Direction d) {
    switch (d) {
        case Direction::East: return b.step_east();
        case Direction::North: return b.step_north();
        case Direction::NorthEast: return b.step_north_east();
        case Direction::NorthWest: return b.step_north_west();
        case Direction::West: return b.step_west();
        case Direction::South: return b.step_south();
        case Direction::SouthWest: return b.step_south_west();
        case Direction::SouthEast: return b.step_south_east();
    }
    return Bitboard();
}

// Steps the set in the direction and unites until nothing changes.
[[nodiscard]] constexpr Bitboard unblocked_ray_attacks(Bitboard set, Direction d) {
    Bitboard result = step(set, d);
    while (true) {
        const Bitboard next = result | step(result, d);
        if (next == result) {
            return result;
        }
        result = next;
    }
}

// Every ray of every square; a compile-time table wherever it is used.
[[nodiscard]] constexpr RayTable gen_ray_attacks() {
    RayTable rays{};
    for (unsigned s = 0; s < 64; ++s) {
        for (unsigned d = 0; d < 8; ++d) {
            rays[s][d] = unblocked_ray_attacks(Bitboard(board::square_at(s)), static_cast<Direction>(d));
        }
    }
    return rays;
}

// The slow reference routines with which the magic tables are filled and
// checked. They live apart from the fast lookups of lookups.hpp, which share
// their names.
namespace bitboard_utils {

// Slow sliding attacks by ray walking, used to fill the magic tables and to
// check them. Each blocker is itself attacked. A square index of 64 or more
// stops the program.
[[nodiscard]] Bitboard rook_attacks(Bitboard blockers, unsigned square, const RayTable& rays);
[[nodiscard]] Bitboard bishop_attacks(Bitboard blockers, unsigned square, const RayTable& rays);
[[nodiscard]] Bitboard queen_attacks(Bitboard blockers, unsigned square, const RayTable& rays);

// The occupancy squares that can change a slider's attacks (edges dropped).
[[nodiscard]] Bitboard rook_attack_blocker_mask(unsigned square, const RayTable& rays);
[[nodiscard]] Bitboard bishop_attack_blocker_mask(unsigned square, const RayTable& rays);

// The n-th subset of the mask: bit i of n selects the mask's i-th lowest square.
[[nodiscard]] Bitboard nth_blocker_arrangement_for_mask(std::uint64_t n, Bitboard mask);

}  // namespace bitboard_utils

}  // namespace quillmere_core::move_gen
