#pragma once

// What the binary says about itself: its version, how it was built, and the
// help text of its command line.

#include <string>

namespace quillmere_uci {

// "Quillmere 0.1 (rev 0123456789ab)".
[[nodiscard]] std::string version_line();

// One line on the build: "Build: GCC 12.2.0, Release, flags -O3
// -march=native -flto, instruction set x86-64 sse4.2 popcnt avx2 bmi2,
// Syzygy tablebases yes". The answer to the `compiler` command.
[[nodiscard]] std::string build_line();

// The answer to `quillmere --help`: the usage, the console commands and
// where the documentation is; lines end in "\n" but for the last.
[[nodiscard]] std::string help_text();

}  // namespace quillmere_uci
