#pragma once

// Static exchange evaluation: whether a capture wins at least a threshold
// when both sides keep recapturing on the square with their least valuable
// piece, on bitboards alone.

#include <array>
#include <cstdint>

#include "board/bitboard.hpp"
#include "board/board.hpp"
#include "board/piece.hpp"
#include "board/square.hpp"

namespace quillmere_engine::move_ordering::see {

using quillmere_core::board::Bitboard;
using quillmere_core::board::Board;
using quillmere_core::board::PieceType;
using quillmere_core::board::Square;

// Exchange values by piece type (none, pawn .. king); the king counts 0.
inline constexpr std::array<std::int32_t, 7> SEE_VALUES{0, 100, 400, 400, 650, 1200, 0};

[[nodiscard]] constexpr std::int32_t see_value(PieceType t) {
    return SEE_VALUES[quillmere_core::board::code_of(t)];
}

// Built from a board for the captures of one node.
class Seer {
public:
    explicit Seer(const Board& board);

    // Whether moving `attacker` from `from` to capture `victim` on `to`
    // wins at least `threshold` centipawns under best play on that square.
    [[nodiscard]] bool see(Square from, PieceType attacker, Square to, PieceType victim,
                           std::int32_t threshold) const;

private:
    const Board& board_;
    Bitboard occupied_;
    Bitboard diagonal_sliders_;    // bishops and queens of both colours
    Bitboard orthogonal_sliders_;  // rooks and queens of both colours
};

}  // namespace quillmere_engine::move_ordering::see

namespace quillmere_engine::move_ordering {
using see::Seer;
}  // namespace quillmere_engine::move_ordering
