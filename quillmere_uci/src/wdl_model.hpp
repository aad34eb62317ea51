#pragma once

// The win/draw/loss model behind UCI_ShowWDL: the chances of the side to
// move, from a score and the material on the board, fitted to Quillmere's
// own games with the hand-written evaluation (tools/wdl_fit.py; its data
// summary is tools/wdl_summary.txt):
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

// The cubics' coefficients, constant term first, as tools/wdl_fit.py prints
// them.
inline constexpr std::array<double, 4> WDL_A{1247.589, -4298.886, 5104.470, -1903.011};
inline constexpr std::array<double, 4> WDL_B{426.284, -1168.997, 1435.173, -512.877};

// The material of both sides, as the model counts it (before the clamp).
[[nodiscard]] std::int32_t wdl_material(const quillmere_core::board::Board& board);

// The chances of the side whose score it is: a mate it gives is a win, one
// it suffers a loss; any other score goes through the model.
[[nodiscard]] Wdl wdl_of(quillmere_engine::Score score, std::int32_t material);

}  // namespace quillmere_uci
