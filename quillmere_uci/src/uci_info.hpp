#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board/uci_move.hpp"
#include "score.hpp"
#include "wdl_model.hpp"
#include "search_result.hpp"

namespace quillmere_uci {

using quillmere_core::board::UCIMove;

// The score item of an info line. A parsed score has exactly one of cp and
// mate, and at most one of the bounds.
struct UCIInfoScore {
    std::optional<std::int32_t> cp;    // centipawns
    std::optional<std::int32_t> mate;  // moves to mate; negative when being mated
    bool lowerbound = false;
    bool upperbound = false;

    friend bool operator==(const UCIInfoScore&, const UCIInfoScore&) = default;
};

// The line a CPU is currently searching.
struct UCIInfoCurrLine {
    std::optional<std::uint32_t> cpu_nr;
    std::vector<UCIMove> moves;

    friend bool operator==(const UCIInfoCurrLine&, const UCIInfoCurrLine&) = default;
};

// The payload of an `info` line. Every item is optional; an empty list is
// an absent item.
struct UCIInfo {
    std::optional<std::uint32_t> depth;
    std::optional<std::uint32_t> seldepth;
    std::optional<std::chrono::milliseconds> time;
    std::optional<std::uint64_t> nodes;
    std::vector<UCIMove> pv;
    std::optional<std::uint32_t> multipv;
    std::optional<UCIInfoScore> score;
    // The win/draw/loss chances of the score, per mille (UCI_ShowWDL).
    std::optional<Wdl> wdl;
    std::optional<UCIMove> currmove;
    std::optional<std::uint32_t> currmovenumber;
    std::optional<std::uint32_t> hashfull;
    std::optional<std::uint64_t> nps;
    std::optional<std::uint64_t> tbhits;
    std::optional<std::uint64_t> sbhits;
    std::optional<std::uint32_t> cpuload;
    std::vector<UCIMove> refutation;
    std::optional<UCIInfoCurrLine> currline;
    std::optional<std::string> string;

    friend bool operator==(const UCIInfo&, const UCIInfo&) = default;
};

// Tablebase results are reported on a scale of their own, as the strongest
// engines print them: a win found `ply` plies from the root as 20,000
// centipawns less `ply`, a loss as its negative. That is above every
// ordinary score, which is reported as at most 18,999, and below the mate
// threshold of every GUI: xboard (and so polyglot's GUIs) reads 100,000 and
// more as a mate, so the search's own values, just below its mates at
// 1,000,000, would show a tablebase win as "#900000" and rank it above a
// real mate.
inline constexpr std::int32_t REPORTED_TABLEBASE_WIN = 20'000;
inline constexpr std::int32_t MOST_REPORTED_CENTIPAWNS = 18'999;

// The score item of a search score: cp for an ordinary score or a tablebase
// result (on the scale above), mate (in moves) for a mate score, and the
// bound when the score is only one.
[[nodiscard]] UCIInfoScore to_uci_info_score(quillmere_engine::Score score,
                                             quillmere_engine::ScoreBound bound = quillmere_engine::ScoreBound::Exact);

// The info line of a search's progress: depth, seldepth, time, nodes,
// multipv (when several lines are searched), score, hashfull (1000 when it
// does not fit 32 bits), nps, tbhits (tablebase hits) and the principal
// variation (castling as the king taking its rook with `chess960`).
[[nodiscard]] UCIInfo to_uci_info(quillmere_engine::SearchInfo info, bool chess960 = false);

// "cp 35", "mate -3", "cp 20 lowerbound".
[[nodiscard]] std::string to_string(const UCIInfoScore& score);
// "500 300 200": win, draw and loss.
[[nodiscard]] std::string to_string(const Wdl& wdl);
// "currline 1 e2e4 e7e5".
[[nodiscard]] std::string to_string(const UCIInfoCurrLine& currline);
// The present items, blank-separated: depth, seldepth, time, nodes, multipv,
// score, wdl, currmove, currmovenumber, hashfull, nps, tbhits, sbhits, cpuload,
// pv, refutation, currline, string. Empty when nothing is present.
[[nodiscard]] std::string to_string(const UCIInfo& info);

}  // namespace quillmere_uci
