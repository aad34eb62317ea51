#pragma once

// Playing below full strength, for people: UCI_LimitStrength with UCI_Elo,
// or Skill Level on the same scale. A limited search keeps the clock but
// spends a budget of nodes, which depends on the rating and, beyond the
// thinking time of 10 s + 0.1 s, grows slowly with the time the move has,
// as the rated players of the scale gain with time; it does not depend on
// the machine. It still plays each move only after a share of the time a
// full-strength search would plan, and converts a bare king against a queen
// or rook at full strength.

#include <cstdint>
#include <optional>
#include <random>

#include "board/board.hpp"
#include "search_limits.hpp"
#include "time_manager.hpp"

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
// nodes (and beyond its top, for the time allowance below, extended along
// its last step).
[[nodiscard]] std::uint64_t node_budget(std::int64_t elo);

// The budgets were set at 10 s + 0.1 s, where the soft bound of a move is at
// most TIME_ALLOWANCE_FROM. The stockfish levels of the scale play stronger
// with more time: their move is chosen by a shallow search, but a deep one
// goes on until the clock says stop and fills the table that the next
// move's shallow search reads. In 128 games at 60 s + 0.6 s (six times the
// bound) over six levels, these budgets scored -97 +/- 65 Elo against them,
// where they scored -29 on average at 10 s + 0.1 s. So a longer soft bound
// raises the rating the budget is taken at by TIME_ALLOWANCE_PER_SIXFOLD for
// every sixfold of time, in the logarithm, up to TIME_ALLOWANCE_MAX.
inline constexpr quillmere_engine::Duration TIME_ALLOWANCE_FROM = std::chrono::milliseconds(420);
inline constexpr double TIME_ALLOWANCE_PER_SIXFOLD = 100.0;
inline constexpr std::int64_t TIME_ALLOWANCE_MAX = 200;

// The Elo added to the rating for a move with this soft time bound: 0 up to
// TIME_ALLOWANCE_FROM, then rising with the logarithm of the bound.
[[nodiscard]] std::int64_t time_allowance(quillmere_engine::Duration soft_bound);

// Whether the side to move has a queen or a rook against a bare king: such
// an ending is played at full strength, so that a limited engine mates.
[[nodiscard]] bool converts_at_full_strength(const quillmere_core::board::Board& board);

// The share of the soft time bound a limited search waits for before it
// plays its move.
inline constexpr double LIMITED_THINK_SHARE = 0.25;

// Limits a search of the board to the rating: a node budget (that of the
// rating with the time allowance of the limits' soft bound, none without a
// clock or a move time; spread at random by a factor from 0.7 to 1.4, so
// that games vary; never above a node limit the `go` gave) and the wait for
// a share of the soft time bound. The ending of converts_at_full_strength is searched
// without either.
void limit_strength(quillmere_engine::SearchLimits& limits, const quillmere_core::board::Board& board,
                    std::int64_t elo, std::mt19937_64& random);

}  // namespace quillmere_uci
