#pragma once

#include <array>
#include <cstdint>

#include "board/bitboard.hpp"
#include "board/board.hpp"
#include "board/piece.hpp"
#include "board/square.hpp"

namespace quillmere_engine::evaluation::pawn_structure {

using quillmere_core::board::Bitboard;
using quillmere_core::board::Color;

// The squares on the pawn's file and the neighbouring files (clipped to the
// board) on every rank ahead of it: higher ranks for White (index 0), lower
// for Black (index 1). Empty for a White pawn on rank 8 or a Black one on
// rank 1.
[[nodiscard]] constexpr std::array<std::array<Bitboard, 64>, 2> make_front_spans() {
    std::array<std::array<Bitboard, 64>, 2> spans{};
    for (unsigned s = 0; s < 64; ++s) {
        const unsigned file = s & 7;
        const unsigned rank = s >> 3;
        Bitboard files = Bitboard::file(file);
        if (file > 0) files |= Bitboard::file(file - 1);
        if (file < 7) files |= Bitboard::file(file + 1);
        for (unsigned r = 0; r < 8; ++r) {
            if (r > rank) spans[0][s] |= files & Bitboard::rank(r);
            if (r < rank) spans[1][s] |= files & Bitboard::rank(r);
        }
    }
    return spans;
}

inline constexpr std::array<std::array<Bitboard, 64>, 2> FRONT_SPANS = make_front_spans();

// White's outpost ranks 4 to 6 and Black's ranks 3 to 5.
inline constexpr Bitboard WHITE_OUTPOST_RANKS{0x0000FFFFFF000000};
inline constexpr Bitboard BLACK_OUTPOST_RANKS{0x000000FFFFFF0000};

// Every square on the same file at or below / at or above a member.
[[nodiscard]] constexpr Bitboard south_fill(Bitboard b) {
    std::uint64_t x = b.bits;
    x |= x >> 8;
    x |= x >> 16;
    x |= x >> 32;
    return Bitboard(x);
}
[[nodiscard]] constexpr Bitboard north_fill(Bitboard b) {
    std::uint64_t x = b.bits;
    x |= x << 8;
    x |= x << 16;
    x |= x << 32;
    return Bitboard(x);
}

// The pawn information of one position, as White/Black pairs (index 0 =
// White, 1 = Black; see quillmere_core::board::color_index).
struct PawnStructure {
    std::array<Bitboard, 2> pawns;
    // Squares the colour's pawns attack.
    std::array<Bitboard, 2> pawn_attacks;
    // Pawns with no enemy pawn on the same or an adjacent file ahead of them.
    std::array<Bitboard, 2> passed_pawns;
    // The full masks of every file holding no pawn of the colour.
    std::array<Bitboard, 2> semi_open_files;
    // Squares attacked by own pawns, on the outpost ranks, that no enemy pawn
    // attacks now or could attack after advancing.
    std::array<Bitboard, 2> outposts;

    // PawnStructure::new: from the board's two pawn sets.
    explicit PawnStructure(const quillmere_core::board::Board& board)
        : PawnStructure(board.placement.of(Color::White, quillmere_core::board::PieceType::Pawn),
                        board.placement.of(Color::Black, quillmere_core::board::PieceType::Pawn)) {}

    PawnStructure(Bitboard white_pawns, Bitboard black_pawns);

    // The colour's pawns whose neighbouring files (one at the board's edge)
    // all hold no own pawn.
    [[nodiscard]] Bitboard isolated_pawns(Color c) const;

    friend bool operator==(const PawnStructure&, const PawnStructure&) = default;
};

}  // namespace quillmere_engine::evaluation::pawn_structure
