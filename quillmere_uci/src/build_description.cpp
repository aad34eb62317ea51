/*
 * Builds the texts the program prints about itself from the build_info constants and the
 * compiler's predefined macros. The instruction set and the Syzygy answer are settled when this
 * source is compiled, so they describe the flags given to it and not the machine it runs on. Each
 * function returns a new string and keeps no state.
 */
#include "build_description.hpp"

#include "build_info.hpp"

namespace quillmere_uci {

namespace {

// The instruction-set extensions the compiler was allowed to use, as its
// predefined macros name them.
std::string instruction_set() {
    std::string text;
    // Puts a blank before every name but the first, giving for example "x86-64 sse4.2 popcnt".
    const auto add = [&text](const char* name) {
        if (!text.empty()) text += ' ';
        text += name;
    };
#if defined(__x86_64__)
    // Exactly one of the three architecture names is added, so the text is never empty and always
    // begins with it.
    add("x86-64");
#elif defined(__aarch64__)
    add("aarch64");
#else
    add("generic");
#endif
#ifdef __SSE4_2__
    add("sse4.2");
#endif
#ifdef __POPCNT__
    add("popcnt");
#endif
#ifdef __AVX2__
    add("avx2");
#endif
#ifdef __BMI2__
    add("bmi2");
#endif
#ifdef __AVX512F__
    add("avx512f");
#endif
#ifdef __ARM_NEON
    add("neon");
#endif
    return text;
}

}  // namespace

std::string version_line() {
    // Starting from a std::string makes each + a string append. SUFFIX follows the revision
    // directly, with no blank between them.
    return std::string("Quillmere ") + build_info::VERSION + " (rev " + build_info::REVISION + build_info::SUFFIX +
           ")";
}

std::string build_line() {
    // An empty build type or flags text is found by its first character and replaced by words, so
    // that no gap is left between the commas.
    std::string line = std::string("Build: ") + build_info::COMPILER + ", " +
                       (*build_info::BUILD_TYPE != '\0' ? build_info::BUILD_TYPE : "no build type") + ", flags " +
                       (*build_info::FLAGS != '\0' ? build_info::FLAGS : "none") + ", instruction set " +
                       instruction_set() + ", Syzygy tablebases ";
#ifdef QUILLMERE_SYZYGY
    // Only whether the macro is defined counts, not its value.
    line += "yes";
#else
    line += "no";
#endif
    return line;
}

std::string help_text() {
    // The adjacent literals join into one before SOURCE_DIR is appended. The command list, the 50
    // positions and the default depth 9 are plain text here, so a change to any of them elsewhere
    // must be repeated by hand.
    return std::string(
               "Usage: quillmere            speak UCI on standard input and output (for a GUI or a terminal)\n"
               "       quillmere bench      search the 50 benchmark positions once and print\n"
               "                            \"NODES nodes NPS nps MS time\"\n"
               "       quillmere --version  print the version and how the binary was built\n"
               "       quillmere --help     print this text\n"
               "\n"
               "Besides the UCI commands (uci, isready, setoption, ucinewgame, position, go,\n"
               "stop, ponderhit, quit) the engine reads these console commands:\n"
               "  d                  the board, its FEN and its hash\n"
               "  makemove MOVE, m   make a move; without one, the move the hash table holds\n"
               "  undomove, u        take back the last move\n"
               "  eval               the static evaluation, from White's point of view\n"
               "  evaltable          the evaluation's terms for White and Black, middlegame and\n"
               "                     endgame, with the phase and the tapered total\n"
               "  ttentry            the hash-table entry of the current position\n"
               "  getpv              the principal variation stored for the position\n"
               "  bench [depth N]    search the benchmark positions to depth N (default 9)\n"
               "  compiler           how the binary was built\n"
               "\n"
               "The options, the protocol and the tools are described in README.md (in the\n"
               "source tree this binary was built from: ") +
           build_info::SOURCE_DIR + "), and in quillmere(6) once installed.";
}

}  // namespace quillmere_uci
