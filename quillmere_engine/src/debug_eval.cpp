/*
 * Forwards to the White-relative evaluation, whichever side is to move.
 */
#include "debug_eval.hpp"

namespace quillmere_engine {

evaluation::EvalResult debug_eval(const quillmere_core::board::Board& board) {
    return evaluation::evaluate_for_white_ex(board);
}

}  // namespace quillmere_engine
