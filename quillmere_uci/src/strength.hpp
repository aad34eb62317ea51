#pragma once

// Playing below full strength, for people: UCI_LimitStrength with UCI_Elo,
// or Skill Level on the same scale. A limited search keeps the clock but
// spends a budget of nodes that depends on the rating alone, so the rating
// holds at every time control and on every machine; it still plays each
// move only after a share of the time a full-strength search would plan,
// and converts a bare king against a queen or rook at full strength.

#include <cstdint>
#include <optional>
#include <random>

#include "board/board.hpp"
#include "search_limits.hpp"

namespace quillmere_uci {

struct Strength {
    // The UCI_Elo range: the weakest budget plays about ELO_MIN, and ELO_MAX
    // is about the full strength at 10 s + 0.1 s, on the scale of Debian's
    // stockfish at UCI_LimitStrength (tools/strength_calibration.py).
    static constexpr std::int64_t ELO_MIN = 1100;
    static constexpr std::int64_t ELO_MAX = 2150;
    static constexpr std::int64_t ELO_DEFAULT = 1500;
    // Skill Level 0 to 20: 20 is full strength, level n below it plays at
    // ELO_MIN + n * (ELO_MAX - ELO_MIN) / 20.
    static constexpr std::int64_t SKILL_MAX = 20;

    bool limit = false;  // UCI_LimitStrength
    std::int64_t elo = ELO_DEFAULT;
    std::int64_t skill = SKILL_MAX;

    // The rating to play at: UCI_Elo when limited, else that of a Skill
    // Level below 20; none for full strength.
    [[nodiscard]] std::optional<std::int64_t> rating() const;

    friend bool operator==(const Strength&, const Strength&) = default;
};

// The nodes a search at the rating spends on a move, before the random
// spread: the calibration's table, interpolated in the logarithm of the
// nodes.
[[nodiscard]] std::uint64_t node_budget(std::int64_t elo);

// Whether the side to move has a queen or a rook against a bare king: such
// an ending is played at full strength, so that a limited engine mates.
[[nodiscard]] bool converts_at_full_strength(const quillmere_core::board::Board& board);

// The share of the soft time bound a limited search waits for before it
// plays its move.
inline constexpr double LIMITED_THINK_SHARE = 0.25;

// Limits a search of the board to the rating: a node budget (the rating's,
// spread at random by a factor from 0.7 to 1.4, so that games vary, and
// never above a node limit the `go` gave) and the wait for a share of the
// soft time bound. The ending of converts_at_full_strength is searched
// without either.
void limit_strength(quillmere_engine::SearchLimits& limits, const quillmere_core::board::Board& board,
                    std::int64_t elo, std::mt19937_64& random);

}  // namespace quillmere_uci
