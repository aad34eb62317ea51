#pragma once

// Debian's stockfish with Syzygy tables, as an oracle of tablebase results:
// asked at depth 1, where its root probe decides. Its probing code is its
// own, independent of the library Quillmere uses.

#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "engine_process.hpp"

namespace quillmere_test {

inline constexpr const char* STOCKFISH = "/usr/games/stockfish";

// What a tablebase says of a position, for the side to move.
enum class TableResult { Loss, BlessedLoss, Draw, CursedWin, Win };

inline void PrintTo(TableResult result, std::ostream* out) {
    constexpr const char* NAMES[] = {"loss", "blessed loss", "draw", "cursed win", "win"};
    *out << NAMES[static_cast<int>(result)];
}

// The result stockfish's score stands for: a tablebase win scores
// thousands of centipawns, a cursed win a few, a draw 0.
inline std::optional<TableResult> stockfish_result(const std::string& info) {
    const auto at = info.find(" score ");
    if (at == std::string::npos) return std::nullopt;
    std::istringstream words(info.substr(at + 7));
    std::string kind;
    int value = 0;
    words >> kind >> value;
    if (kind == "mate") return value > 0 ? TableResult::Win : TableResult::Loss;
    if (value >= 5000) return TableResult::Win;
    if (value <= -5000) return TableResult::Loss;
    if (value > 0) return TableResult::CursedWin;
    if (value < 0) return TableResult::BlessedLoss;
    return TableResult::Draw;
}

class StockfishTables {
public:
    explicit StockfishTables(const std::string& tables) : process_(STOCKFISH) {
        process_.send("uci");
        process_.read_until("uciok");
        process_.send("setoption name SyzygyPath value " + tables);
        process_.sync();
    }

    // The root's result and best move, or those of one move.
    std::pair<std::optional<TableResult>, std::string> ask(const std::string& fen, const std::string& move = "") {
        process_.send("position fen " + fen);
        process_.send("go depth 1" + (move.empty() ? "" : " searchmoves " + move));
        std::string info;
        while (const auto line = process_.read_line()) {
            if (line->starts_with("info depth")) info = *line;
            if (line->starts_with("bestmove ")) {
                std::istringstream words(*line);
                std::string word, best;
                words >> word >> best;
                return {stockfish_result(info), best};
            }
        }
        ADD_FAILURE() << "stockfish gave no bestmove for " << fen;
        return {std::nullopt, ""};
    }

private:
    EngineProcess process_;
};

}  // namespace quillmere_test
