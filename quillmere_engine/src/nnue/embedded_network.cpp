#include <span>

#include "nnue/network.hpp"
#include "util/fatal.hpp"

// The default network, built in from QUILLMERE_DEFAULT_NETWORK (the build
// gives the file's path) so that the engine needs no file at run time.
asm(".section .rodata\n"
    ".balign 64\n"
    ".globl quillmere_default_network\n"
    "quillmere_default_network:\n"
    ".incbin \"" QUILLMERE_DEFAULT_NETWORK "\"\n"
    ".globl quillmere_default_network_end\n"
    "quillmere_default_network_end:\n"
    ".previous\n");

extern "C" const unsigned char quillmere_default_network[];
extern "C" const unsigned char quillmere_default_network_end[];

namespace quillmere_engine::nnue {

const Network& Network::embedded() {
    static const Network network = [] {
        const std::span<const unsigned char> bytes(quillmere_default_network, quillmere_default_network_end);
        auto parsed = parse(bytes);
        if (!parsed) {
            quillmere_core::util::fatal("the built-in network " + parsed.error());
        }
        return std::move(parsed).value();
    }();
    return network;
}

}  // namespace quillmere_engine::nnue
