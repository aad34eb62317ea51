#pragma once

// The network's inputs: for each perspective, one feature per (colour, piece
// type, square) that is occupied. A perspective sees its own pieces first
// and the board from its own side: Black's perspective mirrors the ranks, so
// that both perspectives share one set of weights.

#include <array>
#include <cstdint>

#include "board/move_repr.hpp"

namespace quillmere_engine::nnue {

// A perspective: White's (0) or Black's (1).
using Perspective = unsigned;
inline constexpr Perspective WHITE_VIEW = 0;
inline constexpr Perspective BLACK_VIEW = 1;

// The perspective of a colour code (0 White, 8 Black).
[[nodiscard]] constexpr Perspective perspective_of_colour(unsigned colour_code) { return colour_code >> 3; }

// The feature of a piece (its code: 1..6 White, 9..14 Black) on a square
// (a1 = 0 .. h8 = 63), as `perspective` sees it.
[[nodiscard]] constexpr std::uint32_t feature(Perspective perspective, unsigned piece_code, unsigned square) {
    const unsigned colour = piece_code >> 3;
    const unsigned type = (piece_code & 7) - 1;
    return (colour == perspective ? 0u : 384u) + 64 * type + (perspective == WHITE_VIEW ? square : square ^ 56);
}

// A piece on a square, as a move puts it there or takes it away.
struct PlacedPiece {
    std::uint8_t piece_code;
    std::uint8_t square;
};

// What a move changes on the board: at most two pieces removed (the mover,
// a captured piece or the castling rook) and two added.
struct FeatureChanges {
    std::array<PlacedPiece, 2> removed;
    std::array<PlacedPiece, 2> added;
    std::uint8_t removed_count = 0;
    std::uint8_t added_count = 0;

    constexpr void remove(unsigned piece_code, unsigned square) {
        removed[removed_count++] = {static_cast<std::uint8_t>(piece_code), static_cast<std::uint8_t>(square)};
    }
    constexpr void add(unsigned piece_code, unsigned square) {
        added[added_count++] = {static_cast<std::uint8_t>(piece_code), static_cast<std::uint8_t>(square)};
    }
};

// The changes of a move, read from the move alone (it carries the moving,
// captured and promoted pieces).
[[nodiscard]] constexpr FeatureChanges changes_of(quillmere_core::board::Move move) {
    using quillmere_core::board::index_of;
    using quillmere_core::board::is_piece_code;
    FeatureChanges changes;
    const unsigned piece = move.piece_code();
    const unsigned from = move.from_index();
    const unsigned to = move.to_index();
    const unsigned promotion = move.promotion_code();
    changes.remove(piece, from);
    changes.add(is_piece_code(promotion) ? promotion : piece, to);
    if (move.is_en_passant()) {
        // The captured pawn stands beside the mover: to's file, from's rank.
        changes.remove(((piece & 8) ^ 8) | 1, (to & 7) | (from & 0x38));
    } else if (const unsigned captured = move.captured_code(); is_piece_code(captured)) {
        changes.remove(captured, to);
    } else if (move.is_castle()) {
        const auto rook = move.castling_rook();
        const unsigned rook_code = (piece & 8) | 4;
        changes.remove(rook_code, index_of(rook.from));
        changes.add(rook_code, index_of(rook.to));
    }
    return changes;
}

}  // namespace quillmere_engine::nnue
