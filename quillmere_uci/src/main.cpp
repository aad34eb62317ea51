#include "uci.hpp"
#include "util/fatal.hpp"

int main() {
    quillmere_core::util::set_thread_name("main");
    quillmere_core::util::install_panic_hook();
    quillmere_uci::main_loop();
    return 0;
}
