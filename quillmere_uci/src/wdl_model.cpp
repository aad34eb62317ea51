/*
 * Turns a score and the material on the board into win, draw and loss chances: wdl_material
 * supplies the count, and wdl_of scales it and evaluates the two cubics of the model it is given.
 */
#include "wdl_model.hpp"

#include <algorithm>
#include <cmath>

namespace quillmere_uci {

namespace {

using quillmere_core::board::PieceType;

double cubic(const std::array<double, 4>& c, double t) { return ((c[3] * t + c[2]) * t + c[1]) * t + c[0]; }

}  // namespace

std::int32_t wdl_material(const quillmere_core::board::Board& board) {
    const auto count = [&](PieceType t) { return static_cast<std::int32_t>(board.placement.of(t).count()); };
    return count(PieceType::Pawn) + 3 * count(PieceType::Knight) + 3 * count(PieceType::Bishop) +
           5 * count(PieceType::Rook) + 9 * count(PieceType::Queen);
}

Wdl wdl_of(quillmere_engine::Score score, std::int32_t material, const WdlModel& model) {
    if (const auto mate = score.as_mate_in()) {
        // A mate in 0 counts as lost.
        return *mate > 0 ? Wdl{1000, 0, 0} : Wdl{0, 0, 1000};
    }
    // Tablebase wins sit near a million centipawns; far beyond the model's
    // range every score is a certain result.
    const double cp = static_cast<double>(std::clamp<std::int64_t>(*score.as_centipawns(), -4000, 4000));
    const double t = static_cast<double>(std::clamp(material, 4, 78)) / 58.0;
    const double a = cubic(model.a, t);
    const double b = cubic(model.b, t);
    const auto per_mille = [](double x) { return static_cast<std::uint32_t>(std::lround(1000.0 / (1.0 + std::exp(x)))); };
    const std::uint32_t win = per_mille((a - cp) / b);
    // Both chances are rounded, so the loss is capped to keep the unsigned draw from wrapping
    // below zero. With HANDWRITTEN_WDL, material 58 and cp 0, win and loss are 329 each and the
    // draw is 342.
    const std::uint32_t loss = std::min(1000 - win, per_mille((a + cp) / b));
    return Wdl{win, 1000 - win - loss, loss};
}

}  // namespace quillmere_uci
