#pragma once

// The static evaluation: material, piece-square values and the positional
// terms, summed as (middlegame, endgame) pairs and blended by the game
// phase. Centipawns, from White's point of view first.

#include <cstdint>

#include "board/board.hpp"
#include "evaluation/packed_score.hpp"
#include "evaluation/pawn_cache.hpp"
#include "score.hpp"

namespace quillmere_engine::evaluation {

// A score and the phase used to taper it.
struct EvalResult {
    Score score;
    std::uint32_t phase = 0;

    friend bool operator==(const EvalResult&, const EvalResult&) = default;
};

// The untapered White-view sum of every ingredient and the phase.
struct PackedEval {
    PackedScore total;
    std::uint32_t phase = 0;

    friend bool operator==(const PackedEval&, const PackedEval&) = default;
};

// (phase * mg + (24 - phase) * eg) / 24 in signed 32-bit arithmetic,
// truncating toward zero; the phase is not clamped.
[[nodiscard]] constexpr Score taper(PackedScore total, std::uint32_t phase) {
    const auto p = static_cast<std::int32_t>(phase);
    return Score((p * total.mg() + (24 - p) * total.eg()) / 24);
}

// Material, piece-square values and every positional term, before tapering.
// The board must have exactly one king of each colour.
[[nodiscard]] PackedEval evaluate_packed_for_white(const quillmere_core::board::Board& board);

// The full evaluation from White's point of view, and its phase.
[[nodiscard]] EvalResult evaluate_for_white_ex(const quillmere_core::board::Board& board);
[[nodiscard]] Score evaluate_for_white(const quillmere_core::board::Board& board);
// The same from the side to move's point of view (negated when Black is to move).
[[nodiscard]] EvalResult evaluate_ex(const quillmere_core::board::Board& board);
[[nodiscard]] Score evaluate(const quillmere_core::board::Board& board);

// The same evaluations with the pawn terms taken from a search thread's
// cache: the very same values, sooner.
[[nodiscard]] PackedEval evaluate_packed_for_white(const quillmere_core::board::Board& board, PawnCache& pawns);
[[nodiscard]] Score evaluate(const quillmere_core::board::Board& board, PawnCache& pawns);

}  // namespace quillmere_engine::evaluation
