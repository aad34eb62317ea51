#pragma once

// The win/draw/loss models behind UCI_ShowWDL: the chances of the side to
// move, from a score and the material on the board, fitted to Quillmere's
// own games, one model per evaluation (tools/wdl_fit.py; the data summaries
// are tools/wdl_summary.txt and tools/wdl_summary_network.txt):
//
//   win  = 1 / (1 + exp((a(t) - cp) / b(t)))
//   loss = 1 / (1 + exp((a(t) + cp) / b(t)))
//   t    = clamp(material, 4, 78) / 58, a and b cubics in t,
//
// with material counted pawn 1, knight and bishop 3, rook 5, queen 9.

#include <array>
#include <cstdint>

#include "board/board.hpp"
#include "score.hpp"

namespace quillmere_uci {

struct Wdl {
    // Per mille, adding up to 1000.
    std::uint32_t win = 0;
    std::uint32_t draw = 0;
    std::uint32_t loss = 0;

    friend bool operator==(const Wdl&, const Wdl&) = default;
};

// The cubics a and b, their coefficients constant term first, as
// tools/wdl_fit.py prints them.
struct WdlModel {
    std::array<double, 4> a;
    std::array<double, 4> b;
};

// The hand-written evaluation's: 11.1 million positions of its self-play
// games (the data generator's gen1).
inline constexpr WdlModel HANDWRITTEN_WDL{{1099.875, -3444.994, 3888.949, -1404.312},
                                          {468.082, -1388.754, 1811.295, -695.380}};
// The network's: 0.86 million positions of 9,300 self-play games of the
// built-in network, generation 3 (the data generator's gen4).
inline constexpr WdlModel NETWORK_WDL{{874.777, -2406.676, 2615.034, -935.260},
                                      {203.429, -374.439, 644.580, -283.386}};

// The material of both sides, as the model counts it (before the clamp).
[[nodiscard]] std::int32_t wdl_material(const quillmere_core::board::Board& board);

// The chances of the side whose score it is: a mate it gives is a win, one
// it suffers a loss; any other score goes through the model.
[[nodiscard]] Wdl wdl_of(quillmere_engine::Score score, std::int32_t material, const WdlModel& model);

}  // namespace quillmere_uci
