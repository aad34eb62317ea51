#include "strength.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace quillmere_uci {

namespace {

using quillmere_core::board::Color;
using quillmere_core::board::PieceType;

struct BudgetPoint {
    std::int64_t elo;
    double nodes;
};

// The node budget per rating, from games against Debian's stockfish at
// UCI_LimitStrength (the calibration table of docs/protocol.md): rising
// ratings, rising budgets. The last point is the full strength at 10 s +
// 0.1 s, where the clock ends a search of that many nodes about when the
// budget does; at longer controls the budget, not the clock, holds it there.
// A rating above the last point (the time allowance) extends the last step.
// Around 1900 a few more nodes gain much: 30,000 played about 1800, 40,000
// about 1870 and 47,000 about 1960 at 10 s + 0.1 s, where 600,000 played
// 2100; without the point at 1960 the ratings just above 1900 (1900 itself
// at longer controls) would get far more nodes than they need.
constexpr std::array<BudgetPoint, 9> BUDGETS{{
    {1100, 1},
    {1240, 100},
    {1310, 670},
    {1500, 2100},
    {1700, 4500},
    {1900, 40000},
    {1960, 47000},
    {2100, 600000},
    {2150, 1000000},
}};

}  // namespace

std::optional<std::int64_t> Strength::rating() const {
    if (limit) {
        return elo;
    }
    if (skill < SKILL_MAX) {
        return ELO_MIN + skill * (ELO_MAX - ELO_MIN) / SKILL_MAX;
    }
    return std::nullopt;
}

std::uint64_t node_budget(std::int64_t elo) {
    elo = std::clamp(elo, BUDGETS.front().elo, BUDGETS.back().elo + TIME_ALLOWANCE_MAX);
    std::size_t i = 1;
    while (i + 1 < BUDGETS.size() && BUDGETS[i].elo < elo) {
        ++i;
    }
    const BudgetPoint& low = BUDGETS[i - 1];
    const BudgetPoint& high = BUDGETS[i];
    const double t = static_cast<double>(elo - low.elo) / static_cast<double>(high.elo - low.elo);
    return static_cast<std::uint64_t>(std::lround(std::exp(std::log(low.nodes) + t * std::log(high.nodes / low.nodes))));
}

std::int64_t time_allowance(quillmere_engine::Duration soft_bound) {
    if (soft_bound <= TIME_ALLOWANCE_FROM) {
        return 0;
    }
    namespace duration = quillmere_engine::time_manager::duration;
    const double ratio = duration::seconds(soft_bound) / duration::seconds(TIME_ALLOWANCE_FROM);
    const double elo = TIME_ALLOWANCE_PER_SIXFOLD * std::log(ratio) / std::log(6.0);
    return std::min<std::int64_t>(TIME_ALLOWANCE_MAX, std::lround(elo));
}

bool converts_at_full_strength(const quillmere_core::board::Board& board) {
    const Color us = board.to_move;
    const Color them = quillmere_core::board::opposite(us);
    const auto& placement = board.placement;
    const bool bare_king = placement[them].count() == 1;
    const bool heavy_piece = (placement.of(us, PieceType::Queen) | placement.of(us, PieceType::Rook)).count() > 0;
    return bare_king && heavy_piece;
}

void limit_strength(quillmere_engine::SearchLimits& limits, const quillmere_core::board::Board& board,
                    std::int64_t elo, std::mt19937_64& random) {
    if (converts_at_full_strength(board)) {
        return;
    }
    if (!std::holds_alternative<quillmere_engine::TimeLimit::Infinite>(limits.time_limit.value)) {
        elo += time_allowance(quillmere_engine::TimeManager(limits).soft_bound());
    }
    std::uniform_real_distribution<double> spread(std::log(0.7), std::log(1.4));
    const double nodes = static_cast<double>(node_budget(elo)) * std::exp(spread(random));
    limits.max_nodes = std::min(limits.max_nodes, std::max<std::uint64_t>(1, static_cast<std::uint64_t>(nodes)));
    limits.think_share = LIMITED_THINK_SHARE;
}

}  // namespace quillmere_uci
