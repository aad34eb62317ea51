#pragma once

// The static evaluation taken apart: each term's (middlegame, endgame)
// value for White and for Black, each from its own side's point of view,
// with the phase and the tapered total. The rows add up to exactly the sum
// the evaluation tapers, so the total is the evaluation's own score. For
// the console, not for the search: it is slower than the evaluation.

#include <array>
#include <string>
#include <string_view>

#include "board/board.hpp"
#include "evaluation/packed_score.hpp"
#include "score.hpp"

namespace quillmere_engine::evaluation {

struct TermRow {
    std::string_view name;
    PackedScore white;  // what the term gives White
    PackedScore black;  // what it gives Black, from Black's point of view

    // The row's share of the White-view sum.
    [[nodiscard]] constexpr PackedScore difference() const { return white - black; }
};

struct TermTable {
    static constexpr std::size_t TERMS = 14;
    std::array<TermRow, TERMS> rows;
    std::uint32_t phase = 0;

    // The White-view sum of the rows, and that sum tapered by the phase.
    [[nodiscard]] PackedScore total() const;
    [[nodiscard]] Score tapered() const;
};

// The terms of the board, which must have exactly one king of each colour.
[[nodiscard]] TermTable term_table(const quillmere_core::board::Board& board);

// The table as console lines: a header, one line per term, the sums, and
// the tapered total in the text of `eval`, each line ending in "\n".
[[nodiscard]] std::string to_string(const TermTable& table);

}  // namespace quillmere_engine::evaluation
