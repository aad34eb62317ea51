// quillmere-perft [--chess960] DEPTH [FEN]: counts the leaves of the legal
// move tree. Prints the leaf count alone on the first line, then the time
// and the leaves per second. The FEN may be one quoted argument or its six
// words; without one the starting position is used. With --chess960 the FEN
// is read as a Chess960 position: its castling field may name the rooks by
// their files (Shredder-FEN or X-FEN).

#include <charconv>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

#include "board/board.hpp"
#include "board/fen.hpp"
#include "perft.hpp"
#include "util/fatal.hpp"

using namespace quillmere_core;

namespace {

int usage(const std::string& problem) {
    std::fprintf(stderr, "%s\nusage: quillmere-perft [--chess960] DEPTH [FEN]\n", problem.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    util::set_thread_name("main");
    util::install_panic_hook();
    int first = 1;
    const bool chess960 = argc > 1 && std::string_view(argv[1]) == "--chess960";
    if (chess960) {
        ++first;
    }
    if (argc <= first) {
        return usage("missing depth");
    }
    const std::string_view depth_text = argv[first];
    unsigned depth = 0;
    const auto [end, ec] = std::from_chars(depth_text.data(), depth_text.data() + depth_text.size(), depth);
    if (ec != std::errc() || end != depth_text.data() + depth_text.size() || depth > 64) {
        return usage("invalid depth: " + std::string(depth_text) + " (expected a whole number from 0 to 64)");
    }

    board::Board board;
    if (argc > first + 1) {
        std::string fen = argv[first + 1];
        for (int i = first + 2; i < argc; ++i) {
            fen += ' ';
            fen += argv[i];
        }
        auto parsed = board::Board::try_parse_fen(fen, chess960);
        if (!parsed) {
            return usage("invalid FEN: " + fen + " (" + parsed.error().text() + ")");
        }
        board = std::move(parsed).value();
    }

    const auto start = std::chrono::steady_clock::now();
    const std::uint64_t leaves = perft::perft(board, depth);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const double seconds = elapsed.count();
    std::printf("%llu\n", static_cast<unsigned long long>(leaves));
    std::printf("time %.3f s, %.0f leaves/s\n", seconds, seconds > 0 ? static_cast<double>(leaves) / seconds : 0.0);
    return 0;
}
