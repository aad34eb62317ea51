#include "evaluation/pawn_structure.hpp"

#include "move_gen/attacks.hpp"

namespace quillmere_engine::evaluation::pawn_structure {

namespace {

using quillmere_core::board::index_of;

// The own pawns with no enemy pawn in their front span.
Bitboard passed(Bitboard own, Bitboard enemy, const std::array<Bitboard, 64>& spans) {
    Bitboard result;
    for (const auto s : own) {
        if ((enemy & spans[index_of(s)]).is_empty()) result |= Bitboard(s);
    }
    return result;
}

// The full masks of the files holding no own pawn: the two fills of the
// pawns cover exactly the files that hold one.
Bitboard pawnless_files(Bitboard own) { return ~(north_fill(own) | south_fill(own)); }

}  // namespace

PawnStructure::PawnStructure(Bitboard white_pawns, Bitboard black_pawns)
    : pawns{white_pawns, black_pawns},
      pawn_attacks{quillmere_core::move_gen::pawn_attacks(Color::White, white_pawns),
                   quillmere_core::move_gen::pawn_attacks(Color::Black, black_pawns)},
      passed_pawns{passed(white_pawns, black_pawns, FRONT_SPANS[0]),
                   passed(black_pawns, white_pawns, FRONT_SPANS[1])},
      semi_open_files{pawnless_files(white_pawns), pawnless_files(black_pawns)},
      outposts{(pawn_attacks[0] & WHITE_OUTPOST_RANKS) - south_fill(pawn_attacks[1]),
               (pawn_attacks[1] & BLACK_OUTPOST_RANKS) - north_fill(pawn_attacks[0])} {}

Bitboard PawnStructure::isolated_pawns(Color c) const {
    const unsigned i = quillmere_core::board::color_index(c);
    const std::uint64_t s = semi_open_files[i].bits;
    // s >> 1 marks each file whose eastern neighbour holds no own pawn, s << 1
    // each file whose western one holds none; the board edge counts as such a
    // neighbour (and covers the stray bits the shifts carry across the edge).
    const Bitboard east_free((s >> 1) | Bitboard::file(7).bits);
    const Bitboard west_free((s << 1) | Bitboard::file(0).bits);
    return pawns[i] & east_free & west_free;
}

}  // namespace quillmere_engine::evaluation::pawn_structure
