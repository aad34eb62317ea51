#pragma once

// A command sequence of the stress test (its steps, the positions it uses)
// and the engine's reading of a go line, which the generator, the driver
// and the checker share.

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <deque>
#include <functional>
#include <iostream>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "board/board.hpp"
#include "perft.hpp"
#include "test_support.hpp"

namespace quillmere_stress {

using quillmere_core::board::Board;
using quillmere_test::TestRng;
using quillmere_test::is_digits;
using quillmere_test::is_move;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// One step of a sequence: a line for the engine, a pause, a wait until every
// go sent so far has been answered with a bestmove, or the end of input.
struct Step {
    enum class Kind { Send, Pause, AwaitSearches, CloseInput };
    Kind kind;
    std::string line = {};
    unsigned ms = 0;
    bool answered = false;  // a go that gets a bestmove (all but a perft)
};

inline std::string to_string(const Step& step) {
    switch (step.kind) {
        case Step::Kind::Send: return step.line;
        case Step::Kind::Pause: return "  (pause " + std::to_string(step.ms) + " ms)";
        case Step::Kind::AwaitSearches: return "  (wait for every bestmove)";
        case Step::Kind::CloseInput: return "  (end of input)";
    }
    return "";
}

// Beyond the benchmark positions: no legal move, the fifty-move rule at the
// root or one move away, mates, stalemates and promotions a few moves away,
// castling and en passant, and set-ups the reader accepts though no game
// reaches them.
constexpr std::string_view SPECIAL_FENS[] = {
    "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",
    "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",
    "k7/8/2K5/8/8/8/8/1Q6 w - - 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1",
    "8/P6k/8/8/8/8/6Kp/8 w - - 0 1",
    "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "8/8/4k3/8/8/3QK3/8/8 w - - 100 90",
    "8/8/4k3/8/8/3QK3/8/8 b - - 99 90",
    "7k/8/6K1/8/8/8/8/R7 w - - 99 120",
    "8/8/8/4k3/8/8/8/4K3 b - - 0 1",
    "4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1",
    "4k3/8/8/8/8/8/8/4K3 w - e6 0 1",
};

// Six words each, so the command parses, but the reader refuses them.
constexpr std::string_view BAD_FENS[] = {
    "8/8/8/8/8/8/8/8 w - - 0 1",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w KQkq - 0 1",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1",
    "4k3/8/8/8/8/8/8/4K3 w - e9 0 1",
    "4k3/8/8/8/8/8/8/4K3 w - - -1 1",
};

inline std::vector<std::string> words_of(std::string_view text) {
    std::vector<std::string> words;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        if (end > start) {
            words.emplace_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return words;
}

inline std::vector<std::string> lines_of(std::string_view text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

inline std::string move_text(quillmere_core::board::Move move) { return quillmere_core::board::to_string(move.to_uci()); }

inline std::vector<std::string> legal_move_texts(const Board& board) {
    std::vector<std::string> texts;
    for (const auto move : board.legal_moves()) {
        texts.push_back(move_text(move));
    }
    return texts;
}

inline bool contains(const std::vector<std::string>& texts, std::string_view text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// ---------------------------------------------------------------- go lines

// What a go line asks for, read as the engine reads it. The generated gos
// name each parameter at most once and hold no other words, so each value
// is the word after its keyword, unless that is a keyword itself or the
// line ends. One that does not read is reported: a time as read as 0, a
// count as 1, a move count ignored (it still makes a clock search).
struct GoModel {
    std::vector<std::string> unreadable;  // the messages, in the line's order
    std::optional<unsigned long> depth;
    std::optional<unsigned long> mate;
    std::optional<unsigned long> perft;
    std::vector<std::string> searchmoves;
    bool nodes = false;
    bool timed = false;  // a move time, a clock item or a move count
    bool infinite = false;
    bool ponder = false;

    // Neither a clock nor a depth or node limit ends it: only the commands
    // that stop searches do, or the mate it looks for.
    [[nodiscard]] bool unlimited() const { return (infinite || !timed) && !depth && !nodes; }
};

inline GoModel read_go(const std::vector<std::string>& words) {
    static constexpr std::string_view KEYWORDS[] = {"searchmoves", "ponder", "wtime", "btime", "winc",
                                                    "binc", "movestogo", "depth", "nodes", "mate",
                                                    "movetime", "infinite", "perft"};
    const auto is_keyword = [](std::string_view word) {
        return std::find(std::begin(KEYWORDS), std::end(KEYWORDS), word) != std::end(KEYWORDS);
    };
    const auto is_time = [](std::string_view w) {
        return w == "wtime" || w == "btime" || w == "winc" || w == "binc" || w == "movetime";
    };
    GoModel go;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string& keyword = words[i];
        if (keyword == "searchmoves") {
            while (i + 1 < words.size() && is_move(words[i + 1])) {
                go.searchmoves.push_back(words[++i]);
            }
            continue;
        }
        go.ponder = go.ponder || keyword == "ponder";
        go.infinite = go.infinite || keyword == "infinite";
        if (!is_keyword(keyword) || keyword == "ponder" || keyword == "infinite") {
            continue;
        }
        const bool given = i + 1 < words.size() && !is_keyword(words[i + 1]);
        const std::string value = given ? words[++i] : "";
        // The generated numbers are small, well inside every width. A time
        // may have a sign, but a negative one does not read.
        const bool signed_digits = value.starts_with('-') || value.starts_with('+');
        const bool negative = value.starts_with('-') && value.find_first_not_of("-0") != std::string::npos;
        const bool reads = value.size() < 10 &&
                           is_digits(is_time(keyword) && signed_digits ? value.substr(1) : value) && !negative;
        if (!reads) {
            go.unreadable.push_back("Could not read go value: " + keyword +
                                    (given ? " " + value : " without a value") +
                                    (keyword == "movestogo" ? " (ignored)"
                                                            : is_time(keyword) ? " (read as 0)" : " (read as 1)"));
        }
        const unsigned long count = reads && !is_time(keyword) ? std::stoul(value) : 1;
        if (keyword == "depth") {
            go.depth = count;
        } else if (keyword == "nodes") {
            go.nodes = true;
        } else if (keyword == "mate") {
            go.mate = count;
        } else if (keyword == "perft") {
            go.perft = count;
        } else {
            go.timed = true;
        }
    }
    return go;
}

// The root moves a search covers: the legal ones among the search moves,
// or every legal move when none of them is.
inline std::vector<std::string> root_moves(const Board& board, const std::vector<std::string>& searchmoves) {
    std::vector<std::string> roots;
    for (const auto& text : searchmoves) {
        const auto parsed = quillmere_core::board::parse_uci_move(text);
        if (!parsed) {
            continue;
        }
        if (const auto move = board.get_move(parsed->from, parsed->to, parsed->promotion)) {
            if (!contains(roots, move_text(move.move()))) {
                roots.push_back(move_text(move.move()));
            }
        }
    }
    return roots.empty() ? legal_move_texts(board) : roots;
}

}  // namespace quillmere_stress
