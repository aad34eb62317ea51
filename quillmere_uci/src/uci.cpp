#include "uci.hpp"

namespace quillmere_uci {

void main_loop() {}

}  // namespace quillmere_uci
