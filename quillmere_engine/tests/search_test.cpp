#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "evaluation/evaluation.hpp"
#include "engine.hpp"
#include "search/search.hpp"
#include "test_positions.hpp"
#include "test_support.hpp"

using namespace quillmere_engine;
using quillmere_core::board::Board;
using quillmere_test::parse_fen_or_die;
using search::AspirationWindow;
using search::NodeKind;

namespace {

// Keeps every info line a search reports.
class RecordingReporter final : public SearchReporter {
public:
    void receive_search_info(SearchInfo info) override { infos.push_back(std::move(info)); }
    void search_complete(SearchResult) override {}
    std::vector<SearchInfo> infos;
};

// A search of one board with its own tables.
struct SearchFixture {
    explicit SearchFixture(const Board& start, SearchLimits limits = {})
        : worker(std::make_unique<Worker>()), context(*worker, start, 0, limits, tt, signals) {}

    TranspositionTable tt{1};
    std::unique_ptr<Worker> worker;
    SearchSignals signals;
    SearchContext context;
    Board& board{context.board};  // the worker's board, which the search works on
};

SearchLimits depth_limit(std::int16_t depth) { return SearchLimits{{TimeLimit::Infinite{}}, SearchLimits::NO_NODE_LIMIT, depth}; }

}  // namespace

TEST(LateMoveReduction, FollowsTheLogarithmicFormula) {
    struct Case {
        std::int16_t depth;
        std::uint32_t move_number;
        bool in_check;
        std::int16_t expected;
    };
    // 0.77 + ln(depth) * ln(move) / 2.36, one less in check, truncated, at
    // least 0 and at most the depth.
    const Case cases[] = {
        {8, 10, false, 2},   // 2.80
        {8, 10, true, 1},    // 1.80
        {6, 20, false, 3},   // 3.04
        {3, 3, false, 1},    // 1.28
        {3, 3, true, 0},     // 0.28
        {3, 255, false, 3},  // 3.35: capped at the depth
        {5, 3, true, 0},     // 0.55 - 1 is negative
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SearchContext::calculate_late_move_reduction(std::log(double(c.depth)), c.depth, c.move_number,
                                                               c.in_check),
                  c.expected)
            << c.depth << " " << c.move_number << " " << c.in_check;
    }
}

TEST(AspirationWindow, WidensByDoublingStepsAndReducesOnFailHigh) {
    AspirationWindow window(Score(100));
    EXPECT_EQ(window.alpha, Score(75));
    EXPECT_EQ(window.beta, Score(125));
    // Failing high twice at depth 9: the third search runs at depth 7 with
    // beta raised by 25 and then by 50.
    window.fail_high();
    EXPECT_EQ(window.depth_for(9), 8);
    window.fail_high();
    EXPECT_EQ(window.depth_for(9), 7);
    EXPECT_EQ(window.beta, Score(200));
    EXPECT_EQ(window.alpha, Score(75));
    // A fail low widens by the next step (100), pulls beta to the floor of
    // the middle and restores the full depth.
    window.fail_low();
    EXPECT_EQ(window.alpha, Score(-25));
    EXPECT_EQ(window.beta, Score(87));
    EXPECT_EQ(window.depth_for(9), 9);
    window.fail_low();  // step 200: alpha -225, beta floor(-138 / 2) ... of (-225 + 87) / 2
    EXPECT_EQ(window.alpha, Score(-225));
    EXPECT_EQ(window.beta, Score(-69));
    // The shallowest search is depth 1.
    AspirationWindow shallow(Score(0));
    for (int i = 0; i < 8; ++i) shallow.fail_high();
    EXPECT_EQ(shallow.depth_for(5), 1);
}

TEST(AspirationWindow, StaysWithinTheInfiniteBounds) {
    AspirationWindow high(Score::INF);
    EXPECT_EQ(high.beta, Score::INF);
    for (int i = 0; i < 40; ++i) high.fail_high();
    EXPECT_EQ(high.beta, Score::INF);
    AspirationWindow low(-Score::INF);
    for (int i = 0; i < 40; ++i) low.fail_low();
    EXPECT_EQ(low.alpha, -Score::INF);
    EXPECT_GE(low.beta, -Score::INF);
}

TEST(IterativeDeepening, DepthLimitOneStillRunsDepthTwo) {
    SearchFixture f(Board::starting_position(), depth_limit(1));
    RecordingReporter reporter;
    const SearchResult result = f.context.iterative_deepening_search(reporter);
    ASSERT_EQ(reporter.infos.size(), 1u);
    EXPECT_EQ(reporter.infos[0].depth, 1);
    // The final record is the depth-2 iteration's own: depth, score and line.
    EXPECT_EQ(result.info.depth, 2);
    ASSERT_TRUE(result.best_move);
    ASSERT_FALSE(result.info.pv.empty());
    EXPECT_EQ(result.info.pv.front(), result.best_move.move());
    EXPECT_TRUE(f.board.legal_moves().contains(result.best_move.move()));
}

TEST(IterativeDeepening, ReportsEachIterationBelowTheDepthLimit) {
    SearchFixture f(Board::starting_position(), depth_limit(5));
    RecordingReporter reporter;
    const SearchResult result = f.context.iterative_deepening_search(reporter);
    ASSERT_EQ(reporter.infos.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(reporter.infos[i].depth, i + 1);
        EXPECT_FALSE(reporter.infos[i].pv.empty());
        if (i > 0) {
            EXPECT_GE(reporter.infos[i].nodes, reporter.infos[i - 1].nodes);
        }
    }
    // The depth-5 iteration ran; the final record is its own.
    EXPECT_EQ(result.info.depth, 5);
    EXPECT_GT(result.info.nodes, reporter.infos[3].nodes);
    EXPECT_EQ(result.info.pv.front(), result.best_move.move());
}

TEST(IterativeDeepening, FoundMateEndsTheDeepening) {
    // Ra1-a8 mates; after depth 1 reports it, depth 2 is the last, and the
    // final record is that iteration's.
    SearchFixture f(parse_fen_or_die("7k/8/6K1/8/8/8/8/R7 w - - 0 1"));
    RecordingReporter reporter;
    const SearchResult result = f.context.iterative_deepening_search(reporter);
    ASSERT_EQ(reporter.infos.size(), 1u);
    EXPECT_EQ(reporter.infos[0].score, Score::mate_in(1));
    EXPECT_EQ(result.info.depth, 2);
    EXPECT_EQ(result.info.score, Score::mate_in(1));
    EXPECT_EQ(quillmere_core::board::to_string(result.best_move.move().to_uci()), "a1a8");
}

TEST(IterativeDeepening, RootAlreadyDrawnIsSearchedLikeAnyOther) {
    // The start position for the third time: the game goes on until a
    // player claims the draw, so the root's moves are searched as usual.
    SearchFixture f(quillmere_test::setup(quillmere_test::START_FEN, "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8"),
                    depth_limit(3));
    RecordingReporter reporter;
    testing::internal::CaptureStderr();
    const SearchResult result = f.context.iterative_deepening_search(reporter);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(result.best_move);
    EXPECT_TRUE(f.board.legal_moves().contains(result.best_move.move()));
    EXPECT_EQ(result.info.depth, 3u);
}

TEST(Negamax, RootResultsWithoutLegalMoves) {
    struct Case {
        const char* name;
        const char* fen;
        Score expected;
    };
    const Case cases[] = {
        {"Checkmate", "R6k/6pp/8/8/8/8/8/K7 b - - 0 1", Score::mated_in(0)},
        {"Stalemate", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", Score(0)},
        // A mate given by the hundredth half-move still wins.
        {"CheckmateOverFiftyMoves", "R6k/6pp/8/8/8/8/8/K7 b - - 100 80", Score::mated_in(0)},
    };
    for (const Case& c : cases) {
        SearchFixture f(parse_fen_or_die(c.fen));
        EXPECT_EQ(f.context.negamax_root(3, -Score::INF, Score::INF), c.expected) << c.name;
        EXPECT_FALSE(f.context.best_root_move) << c.name;
        EXPECT_EQ(f.worker->nodes, 0u) << c.name;
    }
}

TEST(Negamax, RepetitionCountsOnceFromPlyTwoAndTwiceNearTheRoot) {
    // White is a queen up; the knights have gone out and back once, so the
    // position has occurred once before.
    const Board board = quillmere_test::setup("4k2n/8/8/8/8/8/8/QN2K3 w - - 0 1", "b1c3 h8g6 c3b1 g6h8");
    const Score alpha = -Score::INF;
    const Score beta = Score::INF;
    {
        SearchFixture f(board);
        EXPECT_EQ((f.context.negamax<NodeKind::PV>(2, 2, alpha, beta)), Score(0));
    }
    {
        SearchFixture f(board);
        EXPECT_GT((f.context.negamax<NodeKind::PV>(2, 1, alpha, beta)), Score(500));
    }
    {
        SearchFixture f(board);
        EXPECT_GT(f.context.negamax_root(2, alpha, beta), Score(500));
    }
}

TEST(ForwardPruning, ReverseFutilityMarginIsEightyPerPly) {
    // No history: the null move is not tried, so only reverse futility can
    // return, and without searching anything.
    SearchFixture f(Board::starting_position());
    EXPECT_EQ(f.context.forward_pruning(6, 1, Score(500), Score(10)), Score(500));  // 500 - 480 > 10
    EXPECT_EQ(f.context.forward_pruning(6, 1, Score(490), Score(10)), std::nullopt);  // 490 - 480 is not
    EXPECT_EQ(f.context.forward_pruning(7, 1, Score(5000), Score(10)), std::nullopt);  // only below depth 7
    EXPECT_EQ(f.worker->nodes, 0u);
}

TEST(ForwardPruning, NullMoveNeedsARealMoveBeforeIt) {
    SearchFixture f(quillmere_test::setup(quillmere_test::START_FEN, "e2e4"));
    // Depth 7 is beyond reverse futility; passing the turn after a move is
    // searched and, a queen's worth above beta, holds.
    const auto after_move = f.context.forward_pruning(7, 1, Score(900), Score(-900));
    EXPECT_GT(f.worker->nodes, 0u);
    ASSERT_TRUE(after_move);
    EXPECT_GE(*after_move, Score(-900));
    // Never twice in a row.
    f.board.push_null_move();
    const std::uint64_t nodes = f.worker->nodes;
    EXPECT_EQ(f.context.forward_pruning(7, 1, Score(900), Score(-900)), std::nullopt);
    EXPECT_EQ(f.worker->nodes, nodes);
}

TEST(Quiescence, WithoutCapturesItIsTheStaticEvaluation) {
    SearchFixture f(quillmere_test::setup(quillmere_test::START_FEN, "g1f3"));
    EXPECT_EQ(f.context.quiescence(0, -Score::INF, Score::INF), evaluation::evaluate(f.board));
    EXPECT_EQ(f.worker->nodes, 1u);
}

TEST(Quiescence, WinsAHangingPiece) {
    // Black's queen on d5 hangs to the pawn on e4.
    SearchFixture f(parse_fen_or_die("4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1"));
    const Score stand_pat = evaluation::evaluate(f.board);
    EXPECT_GT(f.context.quiescence(0, -Score::INF, Score::INF), stand_pat + Score(900));
}

// The benchmark's node count is the search's fingerprint: any change to
// what the search visits shows here.
TEST(Bench, NodeCountsAreTheSearchFingerprint) {
    Engine engine;
    EXPECT_EQ(engine.bench(5).nodes, 125'489u);
    EXPECT_EQ(engine.bench(5).nodes, 125'489u);  // the same again: every position starts from empty tables
    if (!quillmere_test::SLOW_BUILD) {
        EXPECT_EQ(engine.bench(std::nullopt).nodes, 1'695'540u);
    }
}
