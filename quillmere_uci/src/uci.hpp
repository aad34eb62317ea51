#pragma once

#include <istream>

namespace quillmere_uci {

// Runs the UCI conversation: reads commands from the input line by line and
// answers on standard output until `quit` or the end of input.
void main_loop(std::istream& input);

}  // namespace quillmere_uci
