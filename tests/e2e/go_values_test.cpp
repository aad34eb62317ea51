// `go` values that do not read, through the binary: the engine says which on
// standard error and searches as their most cautious reading, so that the
// search ends by itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/board.hpp"
#include "engine_process.hpp"
#include "test_support.hpp"

using namespace std::chrono_literals;
using quillmere_core::board::Board;
using quillmere_test::EngineProcess;

namespace {

// A search that only `stop` would end counts as hung long before this.
constexpr EngineProcess::Duration HANG_BOUND = 20s;

// The lines a search writes up to its bestmove, in order; the last is the
// bestmove, or the search never ended.
std::vector<std::string> search_lines(EngineProcess& engine) {
    std::vector<std::string> lines;
    while (const auto line = engine.read_line(HANG_BOUND)) {
        lines.push_back(*line);
        if (line->starts_with("bestmove ")) {
            break;
        }
    }
    return lines;
}

bool is_legal(const Board& board, std::string_view move) {
    const auto moves = board.legal_moves();
    return std::any_of(moves.begin(), moves.end(),
                       [&](auto m) { return quillmere_core::board::to_string(m.to_uci()) == move; });
}

// An info line without its "time" and "nps" items, the parts that depend
// on the machine.
std::string without_time(std::string line) {
    for (const std::string_view key : {" time ", " nps "}) {
        const auto at = line.find(key);
        if (at == std::string::npos) {
            continue;
        }
        const auto end = line.find(' ', at + key.size());
        line = line.substr(0, at) + (end == std::string::npos ? "" : line.substr(end));
    }
    return line;
}

struct UnreadableCase {
    std::string_view go;
    std::vector<std::string> errors;
};

const std::string_view PREFIX = "Could not read go value: ";

TEST(GoValues, UnreadableValuesAreReportedAndTheSearchEndsByItself) {
    const UnreadableCase cases[] = {
        {"go wtime 100.5 btime 100", {"wtime 100.5 (read as 0)"}},
        {"go wtime 1e3 btime 1e3", {"wtime 1e3 (read as 0)", "btime 1e3 (read as 0)"}},
        {"go movestogo -1 wtime 1000 btime 1000", {"movestogo -1 (ignored)"}},
        {"go movestogo x", {"movestogo x (ignored)"}},
        {"go movetime 1.5", {"movetime 1.5 (read as 0)"}},
        {"go movetime -5", {"movetime -5 (read as 0)"}},
        {"go wtime -100 btime 100", {"wtime -100 (read as 0)"}},
        {"go wtime 100 btime 100 winc -1 binc -1", {"winc -1 (read as 0)", "binc -1 (read as 0)"}},
        {"go wtime btime 100", {"wtime without a value (read as 0)"}},
        {"go depth -1", {"depth -1 (read as 1)"}},
        {"go depth +2", {"depth +2 (read as 1)"}},
        {"go depth 4294967296", {"depth 4294967296 (read as 1)"}},
        {"go depth", {"depth without a value (read as 1)"}},
        {"go nodes -5", {"nodes -5 (read as 1)"}},
        {"go nodes 5k depth", {"nodes 5k (read as 1)", "depth without a value (read as 1)"}},
    };
    EngineProcess engine(QUILLMERE_BINARY);
    const Board board = quillmere_test::parse_fen_or_die(quillmere_test::BENCH_FENS[3]);
    engine.send("position fen " + board.fen());
    for (const UnreadableCase& c : cases) {
        engine.send(std::string(c.go));
        for (const std::string& error : c.errors) {
            EXPECT_EQ(engine.read_error_line(), std::string(PREFIX) + error) << c.go;
        }
        const auto lines = search_lines(engine);
        ASSERT_FALSE(lines.empty()) << c.go << ": no output";
        ASSERT_TRUE(lines.back().starts_with("bestmove ")) << c.go << ": no bestmove; last line " << lines.back();
        EXPECT_TRUE(is_legal(board, lines.back().substr(9))) << c.go << ": " << lines.back();
    }
    engine.send("quit");
    EXPECT_EQ(engine.wait(), 0);
    // Nothing more than the reports.
    EXPECT_EQ(engine.read_all_errors(), "");
}

// An unreadable depth or node count searches exactly as a limit of 1 does:
// the same lines, node counts included, from the same empty tables.
TEST(GoValues, AnUnreadableCountSearchesAsOne) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"go depth -1", "go depth 1"},
        {"go depth +2", "go depth 1"},
        {"go depth", "go depth 1"},
        {"go nodes -5", "go nodes 1"},
        {"go depth x nodes 300", "go depth 1 nodes 300"},
    };
    EngineProcess engine(QUILLMERE_BINARY);
    const auto search = [&](std::string_view go) {
        engine.send("ucinewgame");
        engine.send("position startpos moves e2e4 c7c5");
        engine.send(std::string(go));
        std::vector<std::string> lines;
        for (const auto& line : search_lines(engine)) {
            lines.push_back(without_time(line));
        }
        return lines;
    };
    for (const auto& [unreadable, reading] : cases) {
        const auto got = search(unreadable);
        ASSERT_TRUE(engine.read_error_line().has_value()) << unreadable;
        const auto wanted = search(reading);
        ASSERT_FALSE(wanted.empty());
        EXPECT_TRUE(wanted.back().starts_with("bestmove ")) << reading;
        EXPECT_EQ(got, wanted) << unreadable << " against " << reading;
    }
}

}  // namespace
