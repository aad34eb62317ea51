/*
 * Computes sliding-piece attacks from a table of rays, one ray per square and direction. It also
 * gives the squares where a blocker can affect those attacks, and numbers the subsets of such a
 * mask. Together these let a caller go through every relevant blocker set of a square and get the
 * attacks for each.
 */
#include "move_gen/bitboard_utils.hpp"

#include <string>

#include "util/fatal.hpp"

namespace quillmere_core::move_gen::bitboard_utils {

namespace {

// Must run before the ray table is indexed; the unsigned type makes one comparison enough.
void check_square(unsigned square) {
    if (square >= 64) {
        util::fatal("index out of bounds: the square is " + std::to_string(square) + " but the len is 64");
    }
}

Bitboard slide(Bitboard blockers, unsigned square, const RayTable& rays,
               const std::array<Direction, 4>& directions) {
    Bitboard result;
    for (const Direction d : directions) {
        const auto di = static_cast<std::size_t>(d);
        const Bitboard ray = rays[square][di];
        const Bitboard hits = ray & blockers;
        if (hits.is_empty()) {
            result |= ray;
            continue;
        }
        // Along a positive direction square indices grow, so the nearest blocker is the first hit;
        // otherwise it is the last.
        const Square nearest = is_positive(d) ? hits.first() : hits.last();
        // The blocker's own ray in the same direction is the tail of this one, so XOR cuts it off.
        // If rays begin beside their square, a rook on a1 with a blocker on a4 keeps a2, a3 and
        // a4.
        result |= ray ^ rays[board::index_of(nearest)][di];
    }
    return result;
}

}  // namespace

Bitboard rook_attacks(Bitboard blockers, unsigned square, const RayTable& rays) {
    check_square(square);
    return slide(blockers, square, rays, ROOK_DIRECTIONS);
}

Bitboard bishop_attacks(Bitboard blockers, unsigned square, const RayTable& rays) {
    check_square(square);
    return slide(blockers, square, rays, BISHOP_DIRECTIONS);
}

Bitboard queen_attacks(Bitboard blockers, unsigned square, const RayTable& rays) {
    return rook_attacks(blockers, square, rays) | bishop_attacks(blockers, square, rays);
}

Bitboard rook_attack_blocker_mask(unsigned square, const RayTable& rays) {
    check_square(square);
    const auto& r = rays[square];
    const auto at = [&r](Direction d) { return r[static_cast<std::size_t>(d)]; };
    // The last square of a ray is left out, as a blocker there hides nothing behind it. Each axis
    // drops only its own ends, so a rook on a1 still keeps a2..a7 along with b1..g1, 12 squares.
    return ((at(Direction::East) | at(Direction::West)) & Bitboard(0x7E7E7E7E7E7E7E7E)) |
           ((at(Direction::North) | at(Direction::South)) & Bitboard(0x00FFFFFFFFFFFF00));
}

Bitboard bishop_attack_blocker_mask(unsigned square, const RayTable& rays) {
    check_square(square);
    const auto& r = rays[square];
    const auto at = [&r](Direction d) { return r[static_cast<std::size_t>(d)]; };
    // Diagonals can end on any edge, so all four are removed: a bishop on d4 keeps 9 squares.
    return (at(Direction::NorthEast) | at(Direction::NorthWest) | at(Direction::SouthWest) |
            at(Direction::SouthEast)) &
           Bitboard(0x007E7E7E7E7E7E00);
}

// Bit i of n decides whether the i-th square of the mask is occupied, so n = 5 picks the first and
// third. For a mask of k squares, n from 0 to 2^k - 1 yields each subset once, and higher bits are
// ignored.
Bitboard nth_blocker_arrangement_for_mask(std::uint64_t n, Bitboard mask) {
    Bitboard result;
    unsigned i = 0;
    for (const Square s : mask) {
        if ((n >> i) & 1) {
            result |= Bitboard(s);
        }
        ++i;
    }
    return result;
}

}  // namespace quillmere_core::move_gen::bitboard_utils
