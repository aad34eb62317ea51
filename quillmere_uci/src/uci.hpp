#pragma once

namespace quillmere_uci {

// Runs the UCI conversation on standard input and output until `quit` or
// the end of input.
void main_loop();

}  // namespace quillmere_uci
