#pragma once

#include "board/board.hpp"
#include "evaluation/evaluation.hpp"

namespace quillmere_engine {

// The static evaluation the console `eval` command prints: White's view and
// the phase (evaluation::evaluate_for_white_ex).
[[nodiscard]] evaluation::EvalResult debug_eval(const quillmere_core::board::Board& board);

}  // namespace quillmere_engine
