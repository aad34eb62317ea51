#pragma once

#include <array>
#include <cstdint>

#include "board/bitboard.hpp"
#include "move_gen/bitboard_utils.hpp"
#include "move_gen/magic.hpp"

namespace quillmere_core::move_gen {

using LeaperTable = std::array<Bitboard, 64>;
using InBetweenTable = std::array<std::array<Bitboard, 64>, 64>;

// The squares a knight on each square attacks: shifts of the one-square set,
// masked so that no jump wraps around the board's edge.
[[nodiscard]] constexpr LeaperTable gen_knight_moves() {
    constexpr std::uint64_t NOT_A = Bitboard::NOT_FILE_A;
    constexpr std::uint64_t NOT_H = Bitboard::NOT_FILE_H;
    constexpr std::uint64_t NOT_AB = 0xFCFCFCFCFCFCFCFC;
    constexpr std::uint64_t NOT_GH = 0x3F3F3F3F3F3F3F3F;
    LeaperTable table{};
    for (unsigned s = 0; s < 64; ++s) {
        const std::uint64_t b = std::uint64_t{1} << s;
        table[s] = Bitboard(((b << 17) & NOT_A) | ((b << 15) & NOT_H) | ((b << 10) & NOT_AB) |
                            ((b << 6) & NOT_GH) | ((b >> 17) & NOT_H) | ((b >> 15) & NOT_A) |
                            ((b >> 10) & NOT_GH) | ((b >> 6) & NOT_AB));
    }
    return table;
}

// The neighbours of each square.
[[nodiscard]] constexpr LeaperTable gen_king_moves() {
    LeaperTable table{};
    for (unsigned s = 0; s < 64; ++s) {
        const Bitboard b(board::square_at(s));
        const Bitboard row = b | b.step_east() | b.step_west();
        table[s] = (row | row.step_north() | row.step_south()) - b;
    }
    return table;
}

// [a][b]: the squares strictly between a and b on a shared line, empty when
// they share none. Along a positive ray from a, the stretch up to b is
// ray(a) ^ ray(b); dropping b leaves the squares between.
[[nodiscard]] constexpr InBetweenTable gen_in_between(const RayTable& rays) {
    InBetweenTable table{};
    for (unsigned a = 0; a < 64; ++a) {
        for (unsigned d = 0; d < 4; ++d) {  // the positive directions
            for (const Square b : rays[a][d]) {
                const unsigned bi = board::index_of(b);
                const Bitboard between = rays[a][d] ^ rays[bi][d] ^ Bitboard(b);
                table[a][bi] = between;
                table[bi][a] = between;
            }
        }
    }
    return table;
}

// The attack tables as one record: the magic tables for sliders, and the
// knight, king and in-between tables.
struct Lookups {
    const MagicTables& magic_tables;
    LeaperTable knight_moves;
    LeaperTable king_moves;
    InBetweenTable in_between;

    // in_between[a][b]; a square of 64 or more stops the program.
    [[nodiscard]] Bitboard get_in_between(unsigned a, unsigned b) const;
};

// The process-wide tables. Everything but the magic tables is computed at
// compile time; those are complete before main runs (magic.hpp).
inline constexpr Lookups LOOKUPS{MAGIC_TABLES, gen_knight_moves(), gen_king_moves(),
                                 gen_in_between(gen_ray_attacks())};

// The attack queries, each one table read (sliders: one magic lookup).
[[nodiscard]] inline Bitboard knight_attacks(Square s) { return LOOKUPS.knight_moves[board::index_of(s)]; }
[[nodiscard]] inline Bitboard king_attacks(Square s) { return LOOKUPS.king_moves[board::index_of(s)]; }
[[nodiscard]] inline Bitboard between(Square a, Square b) {
    return LOOKUPS.in_between[board::index_of(a)][board::index_of(b)];
}
[[nodiscard]] inline Bitboard rook_attacks(Square s, Bitboard occupied) {
    return MAGIC_TABLES.rook_entries[board::index_of(s)].attacks(occupied);
}
[[nodiscard]] inline Bitboard bishop_attacks(Square s, Bitboard occupied) {
    return MAGIC_TABLES.bishop_entries[board::index_of(s)].attacks(occupied);
}
[[nodiscard]] inline Bitboard queen_attacks(Square s, Bitboard occupied) {
    return rook_attacks(s, occupied) | bishop_attacks(s, occupied);
}

}  // namespace quillmere_core::move_gen
