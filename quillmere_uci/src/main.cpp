#include <iostream>
#include <string_view>

#include "build_description.hpp"
#include "engine.hpp"
#include "uci.hpp"
#include "util/fatal.hpp"
#include "util/output.hpp"

int main(int argc, char** argv) {
    quillmere_core::util::set_thread_name("main");
    quillmere_core::util::install_panic_hook();

    // Exactly one argument, "--help" or "--version": say so and end, before
    // any table is made.
    if (argc == 2 && std::string_view(argv[1]) == "--help") {
        quillmere_core::util::write_line(quillmere_uci::help_text());
        return 0;
    }
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        quillmere_core::util::write_line(quillmere_uci::version_line());
        quillmere_core::util::write_line(quillmere_uci::build_line());
        return 0;
    }

    quillmere_engine::Engine engine;

    // Exactly one argument, "bench": run the benchmark once and report it.
    if (argc == 2 && std::string_view(argv[1]) == "bench") {
        quillmere_core::util::write_line(quillmere_uci::bench_summary_line(engine.bench(std::nullopt)));
        return 0;
    }

    std::ios::sync_with_stdio(false);
    quillmere_uci::main_loop(std::cin, engine);
    // A search may still be running: stop it and end the process between
    // two lines, without tearing down tables it may still be reading.
    engine.abort_search();
    quillmere_core::util::exit_between_lines(0);
}
