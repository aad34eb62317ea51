#pragma once

#include <array>
#include <cstdint>

#include "board/piece.hpp"

namespace quillmere_engine::evaluation::phase {

// Phase weight per piece type, indexed by the type's code (entry 0 unused):
// pawn 0, knight 1, bishop 1, rook 2, queen 4, king 0.
inline constexpr std::array<std::uint32_t, 7> PHASE_WEIGHTS{0, 0, 1, 1, 2, 4, 0};

// The phase the full starting set of pieces gives: pure middlegame.
inline constexpr std::uint32_t FULL_PHASE = 24;

// A counter of the non-pawn material on the board. Not clamped: promoted
// pieces can take it above 24.
struct Phase {
    std::uint32_t value = 0;

    [[nodiscard]] static constexpr std::uint32_t weight(quillmere_core::board::PieceType type) {
        return PHASE_WEIGHTS[quillmere_core::board::code_of(type)];
    }

    // Adds the weight of the piece's type (its colour is ignored) and
    // returns that weight.
    constexpr std::uint32_t apply_phase(quillmere_core::board::Piece piece) {
        const std::uint32_t w = weight(quillmere_core::board::type_of(piece));
        value += w;
        return w;
    }

    friend constexpr bool operator==(Phase, Phase) = default;
};

// The starting set (four knights, four bishops, four rooks, two queens) is
// exactly the full phase; pawns and kings weigh nothing.
static_assert(4 * Phase::weight(quillmere_core::board::PieceType::Knight) +
                  4 * Phase::weight(quillmere_core::board::PieceType::Bishop) +
                  4 * Phase::weight(quillmere_core::board::PieceType::Rook) +
                  2 * Phase::weight(quillmere_core::board::PieceType::Queen) ==
              FULL_PHASE);

}  // namespace quillmere_engine::evaluation::phase
