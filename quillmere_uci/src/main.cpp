#include <iostream>

#include "uci.hpp"
#include "util/fatal.hpp"

int main() {
    quillmere_core::util::set_thread_name("main");
    quillmere_core::util::install_panic_hook();
    std::ios::sync_with_stdio(false);
    quillmere_uci::main_loop(std::cin);
    return 0;
}
