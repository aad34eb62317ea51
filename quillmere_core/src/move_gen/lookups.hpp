#pragma once

#include <array>

#include "board/bitboard.hpp"
#include "move_gen/bitboard_utils.hpp"
#include "move_gen/magic.hpp"

namespace quillmere_core::move_gen {

using LeaperTable = std::array<Bitboard, 64>;
using InBetweenTable = std::array<std::array<Bitboard, 64>, 64>;

// The process-wide attack tables: sliding attacks through the magic tables,
// knight and king attacks, and the squares strictly between two squares.
struct Lookups {
    const MagicTables& magic_tables;
    LeaperTable knight_moves;
    LeaperTable king_moves;
    InBetweenTable in_between;

    // The shared instance, built by the first caller.
    [[nodiscard]] static const Lookups& get_instance();
    [[nodiscard]] static Lookups build();

    // in_between[a][b]; a square of 64 or more stops the program.
    [[nodiscard]] Bitboard get_in_between(unsigned a, unsigned b) const;

    [[nodiscard]] Bitboard between(Square a, Square b) const {
        return in_between[board::index_of(a)][board::index_of(b)];
    }
    [[nodiscard]] Bitboard knight(Square s) const { return knight_moves[board::index_of(s)]; }
    [[nodiscard]] Bitboard king(Square s) const { return king_moves[board::index_of(s)]; }
    [[nodiscard]] Bitboard rook(Bitboard occupancy, Square s) const {
        return magic_tables.get_rook_attacks(occupancy, s);
    }
    [[nodiscard]] Bitboard bishop(Bitboard occupancy, Square s) const {
        return magic_tables.get_bishop_attacks(occupancy, s);
    }
    [[nodiscard]] Bitboard queen(Bitboard occupancy, Square s) const {
        return rook(occupancy, s) | bishop(occupancy, s);
    }
};

[[nodiscard]] LeaperTable gen_knight_moves();
[[nodiscard]] LeaperTable gen_king_moves();
[[nodiscard]] InBetweenTable gen_in_between(const RayTable& rays);

}  // namespace quillmere_core::move_gen
