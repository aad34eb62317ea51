#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "board/board.hpp"
#include "eval_test_helpers.hpp"
#include "history_table.hpp"
#include "move_ordering/best_index.hpp"
#include "move_ordering/killer_table.hpp"
#include "move_ordering/move_picker.hpp"
#include "move_ordering/see.hpp"
#include "move_test_helpers.hpp"
#include "test_positions.hpp"

namespace {

using namespace quillmere_engine::move_ordering;
using quillmere_core::board::Board;
using quillmere_core::board::Color;
using quillmere_core::board::Move;
using quillmere_core::board::OptionalMove;
using quillmere_core::board::type_of;
using quillmere_engine::HistoryTable;
using quillmere_engine_test::board_of;
using quillmere_engine_test::legal_move;
using quillmere_engine_test::mirror_fen;
using quillmere_engine_test::uci_text;

// ------------------------------------------------------- exchange evaluation

// The same move seen from the other side of the board.
std::string mirror_uci(std::string_view uci) {
    std::string text(uci);
    for (char& ch : text) {
        if (ch >= '1' && ch <= '8') ch = static_cast<char>('1' + '8' - ch);
    }
    return text;
}

struct SeeCase {
    std::string_view fen;
    std::string_view capture;
    std::int32_t threshold;
    bool wins;
};

// Values: pawn 100, knight and bishop 400, rook 650, queen 1200. Each side
// recaptures with its least valuable piece and may stop whenever going on
// would leave it worse; the capture wins when the first side ends at least
// `threshold` up.
constexpr SeeCase SEE_CASES[] = {
    // RxP, PxR: 100 - 650.
    {"4k3/8/4p3/3p4/8/8/8/3RK3 w - - 0 1", "d1d5", 0, false},
    // PxN, QxP: 400 - 100 = 300, which meets a threshold of 300 but not 301.
    {"3qk3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", 0, true},
    {"3qk3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", 300, true},
    {"3qk3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", 301, false},
    // An undefended knight is worth exactly 400.
    {"4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", 400, true},
    {"4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", 401, false},
    // Equal trade RxR, PxR: 0, which meets 0 but not 1.
    {"4k3/8/2p5/3r4/8/8/8/3RK3 w - - 0 1", "d1d5", 0, true},
    {"4k3/8/2p5/3r4/8/8/8/3RK3 w - - 0 1", "d1d5", 1, false},
    // The rook behind the capturing rook joins: RxP, RxR, RxR leaves +100.
    {"7k/3r4/8/3p4/8/8/3R4/3R3K w - - 0 1", "d2d5", 0, true},
    // ... unless a queen stands behind the defending rook: RxP, RxR, RxR,
    // QxR leaves -550, and stopping after RxR also leaves -550.
    {"3q3k/3r4/8/3p4/8/8/3R4/3R3K w - - 0 1", "d2d5", 0, false},
    // NxP with rooks doubled on both sides: NxP, RxN, RxR, RxR, RxR ends
    // +350 for White, so Black does better not to recapture: +100.
    {"3r3k/3r4/8/3p4/8/4N3/3R4/3R3K w - - 0 1", "e3d5", 0, true},
    // Without White's rear rook Black's rear rook wins the last capture:
    // NxP, RxN, RxR, RxR leaves -300.
    {"3r3k/3r4/8/3p4/8/4N3/3R4/7K w - - 0 1", "e3d5", 0, false},
    // Without Black's rear rook: NxP, RxN, RxR, so Black keeps still: +100.
    {"7k/3r4/8/3p4/8/4N3/3R4/7K w - - 0 1", "e3d5", 0, true},
    // NxB, PxN, PxP, NxP, and the bishop behind White's pawn takes last:
    // Black stops after PxP at +100, which meets a threshold of 100 ...
    {"7k/8/1n2p3/3b4/4P3/2N2B2/8/7K w - - 0 1", "c3d5", 100, true},
    // ... but without that bishop Black's NxP ends it at -300, so White
    // stops after PxN at 0: an equal trade that fails 100.
    {"7k/8/1n2p3/3b4/4P3/2N5/8/7K w - - 0 1", "c3d5", 100, false},
    {"7k/8/1n2p3/3b4/4P3/2N5/8/7K w - - 0 1", "c3d5", 0, true},
    // RxP, QxR, RxQ, and the bishop behind the queen takes last: 100 - 650
    // + 1200 - 650 = 0 meets the threshold, so White's second capture
    // already settles it (a tie counts for the side that began).
    {"7k/5b2/4q3/3p4/8/8/3R4/K2R4 w - - 0 1", "d2d5", 0, true},
    // A pawn that recaptures ends it when that leaves more than a pawn's
    // loss: NxP, PxN is -300, which fails 0 and -250 and meets -300 ...
    {"4k3/8/4p3/3p4/8/4N3/8/4K3 w - - 0 1", "e3d5", 0, false},
    {"4k3/8/4p3/3p4/8/4N3/8/4K3 w - - 0 1", "e3d5", -250, false},
    {"4k3/8/4p3/3p4/8/4N3/8/4K3 w - - 0 1", "e3d5", -300, true},
    // ... but within a pawn of the threshold the exchange goes on: with a
    // rook behind the knight, NxP, PxN, RxP ends at -200, which meets -250.
    {"4k3/8/4p3/3p4/8/4N3/8/3RK3 w - - 0 1", "e3d5", -250, true},
    {"4k3/8/4p3/3p4/8/4N3/8/3RK3 w - - 0 1", "e3d5", -199, false},
    // The king recaptures when nothing can take it back: 100 - 650.
    {"8/8/4k3/3p4/8/8/8/3RK3 w - - 0 1", "d1d5", 0, false},
    // With a bishop behind the pawn the king may not recapture: +100.
    {"8/8/4k3/3p4/8/1B6/8/3RK3 w - - 0 1", "d1d5", 0, true},
    // Nor when the other king guards the square.
    {"8/8/4k3/R2p4/3K4/8/8/8 w - - 0 1", "a5d5", 0, true},
};

TEST(Seer, ExchangeEvaluation) {
    for (const auto& c : SEE_CASES) {
        // Every case is also played by Black on the mirrored board.
        for (const bool mirrored : {false, true}) {
            const Board board = board_of(mirrored ? mirror_fen(c.fen) : std::string(c.fen));
            const Move move = legal_move(board, mirrored ? mirror_uci(c.capture) : std::string(c.capture));
            SCOPED_TRACE(board.fen() + " " + uci_text(std::vector{move}));
            ASSERT_TRUE(move.is_capture());
            EXPECT_EQ(Seer(board).see(move.from(), type_of(move.piece()), move.to(), type_of(move.captured()),
                                      c.threshold),
                      c.wins);
        }
    }
}

// ------------------------------------------------------------ killer table

TEST(KillerTable, StoresTwoMovesPerPly) {
    const Board board;
    const Move m1 = legal_move(board, "e2e4");
    const Move m2 = legal_move(board, "g1f3");
    KillerTable killers;
    const std::array<OptionalMove, 2> empty{};
    EXPECT_EQ(killers.at(3), empty);
    EXPECT_FALSE(killers.is_killer(3, m1));

    killers.store(3, m1);
    killers.store(3, m2);
    EXPECT_EQ(killers.at(3), (std::array<OptionalMove, 2>{m2, m1}));
    EXPECT_TRUE(killers.is_killer(3, m1));
    EXPECT_TRUE(killers.is_killer(3, m2));
    EXPECT_FALSE(killers.is_killer(2, m1));
    EXPECT_FALSE(killers.is_killer(4, m2));

    killers.store(3, m2);  // no duplicate test
    EXPECT_EQ(killers.at(3), (std::array<OptionalMove, 2>{m2, m2}));
    EXPECT_FALSE(killers.is_killer(3, m1));

    killers.store(31, m1);
    EXPECT_TRUE(killers.is_killer(31, m1));
    for (const std::uint32_t ply : {32u, 33u, 1000u}) {
        killers.store(ply, m1);
        EXPECT_FALSE(killers.is_killer(ply, m1)) << ply;
    }
    EXPECT_EQ(killers.at(31), (std::array<OptionalMove, 2>{m1, OptionalMove()}));
}

// ------------------------------------------------------------- move picker

// A position with captures in every band: pawns and the queen can take the
// black queen, pawns take defended pawns, the queen can take a pawn the
// b5 pawn defends, and the b7 pawn can promote quietly or by capturing.
constexpr std::string_view RICH = "r1n4k/1P6/6p1/1p1q1p2/p1P1P3/5N2/8/3Q2K1 w - - 0 1";

class MovePickerTest : public testing::Test {
protected:
    MovePickerTest() {
        killers.store(0, move("f3g5"));
        killers.store(2, move("b7b8q"));
        killers.store(2, move("f3g5"));
        killers.store(31, move("f3g5"));
        history.update_quiets(Color::White, 3, move("f3e5"), {});                       // e5: 600
        history.update_quiets(Color::White, 2, move("f3h4"), std::vector{move("f3d4")});  // h4: 300, d4: -300
        history.update_quiets(Color::Black, 8, move("f3h2"), {});  // Black's, not White's
    }

    Move move(std::string_view uci) const { return legal_move(board, uci); }

    // Every move the picker hands out, in order.
    std::string hand_out(const Board& position, MoveList moves, OptionalMove tt_move, std::uint32_t ply) {
        MovePicker picker(moves, tt_move);
        std::vector<Move> order;
        while (const OptionalMove next = picker.next_move(position, ply, killers, history)) {
            order.push_back(next.move());
        }
        EXPECT_EQ(picker.next_move(position, ply, killers, history), OptionalMove());
        return uci_text(order);
    }

    const Board board = board_of(RICH);
    KillerTable killers;
    HistoryTable history;
};

TEST_F(MovePickerTest, ScoreBands) {
    struct Case {
        std::string_view fen;
        std::string_view move;
        std::uint32_t ply;
        std::int32_t score;
    };
    const Case cases[] = {
        // Winning and equal captures: 8,000,000 + 10 * victim - attacker.
        {RICH, "c4d5", 2, 8'000'049},  // pawn takes queen
        {RICH, "e4d5", 2, 8'000'049},
        {RICH, "d1d5", 2, 8'000'045},  // queen takes queen, an equal trade
        {RICH, "e4f5", 2, 8'000'009},  // pawn takes pawn, defended by g6
        {RICH, "c4b5", 2, 8'000'009},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 2, 8'000'009},  // en passant
        // A capturing promotion is always winning, even onto a defended
        // square; the promotion piece does not change the score.
        {RICH, "b7a8q", 2, 8'000'039},
        {RICH, "b7a8n", 2, 8'000'039},
        {RICH, "b7c8q", 2, 8'000'019},
        // Losing capture: queen takes the pawn b5 defends.
        {RICH, "d1a4", 2, -1'999'995},
        // Killers of this ply, a quiet promotion among them.
        {RICH, "f3g5", 2, 4'000'000},
        {RICH, "b7b8q", 2, 4'000'000},
        {RICH, "f3g5", 0, 4'000'000},
        {RICH, "f3g5", 31, 4'000'000},
        // Not a killer at this ply, or beyond the killer plies: history.
        {RICH, "f3g5", 1, 0},
        {RICH, "f3g5", 32, 0},
        {RICH, "f3g5", 33, 0},
        {RICH, "b7b8q", 3, 0},  // a promotion without capture is quiet
        {RICH, "f3e5", 2, 600},
        {RICH, "f3e5", 32, 600},
        {RICH, "f3h4", 2, 300},
        {RICH, "f3d4", 2, -300},
        {RICH, "f3h2", 2, 0},  // only the side to move's history counts
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.move) + " at ply " + std::to_string(c.ply));
        const Board position = board_of(c.fen);
        const Seer seer(position);
        EXPECT_EQ(MovePicker::score_move(seer, killers, history, position, c.ply, legal_move(position, c.move)),
                  c.score);
    }
}

// The full hand-out order of a hand-made list. The table's move (if it is
// in the list) comes first and its place is taken by the last move; then
// the highest score each time, the first of equal scores winning, and the
// last entry filling the gap. For ply 2 and the table's move f3e1:
//   d4 Qxa4 [e1] exf5 g5 b8q h2 cxd5 Qxd5 e5 h4 Kf1   e1 out, Kf1 to its place
//   d4 Qxa4 Kf1 exf5 g5 b8q h2 [cxd5] Qxd5 e5 h4      h4 takes cxd5's place
//   ... Qxd5, exf5, the killers g5 then b8q, e5 (600), h4 (300); then the
//   zeros Kf1 and h2 in their positions at that point, d4 (-300), Qxa4.
TEST_F(MovePickerTest, HandOutOrder) {
    MoveList list;
    for (const auto uci : {"f3d4", "d1a4", "f3e1", "e4f5", "f3g5", "b7b8q", "f3h2", "c4d5", "d1d5", "f3e5", "f3h4",
                           "g1f1"}) {
        list.push(move(uci));
    }
    struct Case {
        std::string_view tt_move;
        std::uint32_t ply;
        std::string_view order;
    };
    const Case cases[] = {
        {"f3e1", 2, "f3e1 c4d5 d1d5 e4f5 f3g5 b7b8q f3e5 f3h4 g1f1 f3h2 f3d4 d1a4"},
        // No killers at ply 32: g5 and b8q are zeros too, and the order of
        // the zeros follows the swaps (a sort would give g5 b8q h2 f1).
        {"f3e1", 32, "f3e1 c4d5 d1d5 e4f5 f3e5 f3h4 g1f1 b7b8q f3g5 f3h2 f3d4 d1a4"},
        {"", 32, "c4d5 d1d5 e4f5 f3e5 f3h4 f3e1 f3h2 b7b8q f3g5 g1f1 f3d4 d1a4"},
        // A table move that is not in the list (legal here, but not given
        // to the picker) is never handed out and changes nothing.
        {"c4b5", 32, "c4d5 d1d5 e4f5 f3e5 f3h4 f3e1 f3h2 b7b8q f3g5 g1f1 f3d4 d1a4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tt_move) + " at ply " + std::to_string(c.ply));
        const OptionalMove tt = c.tt_move.empty() ? OptionalMove() : OptionalMove(move(c.tt_move));
        EXPECT_EQ(hand_out(board, list, tt, c.ply), c.order);
    }
    EXPECT_EQ(hand_out(board, MoveList(), move("f3e1"), 2), "");
}

// On the benchmark positions and positions played out from them: the
// table's move first, then every other legal move exactly once, by
// non-increasing score; a table move from another position never appears.
TEST_F(MovePickerTest, HandsOutEveryMoveOnceBestFirst) {
    const Move foreign = legal_move(Board(), "e2e4");
    std::vector<Board> boards = quillmere_test::random_playout_boards(7, 2, 30);
    for (const auto fen : quillmere_test::BENCH_FENS) {
        boards.push_back(board_of(fen));
    }
    for (const Board& position : boards) {
        SCOPED_TRACE(position.fen());
        const MoveList legal = position.legal_moves();
        if (legal.empty()) continue;
        // Some history and killers of this position's own quiet moves.
        KillerTable local_killers;
        HistoryTable local_history;
        for (std::uint32_t i = 0; i < legal.size(); i += 3) {
            if (legal[i].is_capture()) continue;
            local_history.update_quiets(position.to_move, 2 + i % 5, legal[i], std::vector{legal[(i + 1) % legal.size()]});
            local_killers.store(4, legal[i]);
        }
        const Seer seer(position);
        for (const OptionalMove tt : {OptionalMove(legal[legal.size() / 2]), OptionalMove(foreign), OptionalMove()}) {
            if (tt == OptionalMove(foreign) && legal.contains(foreign)) continue;
            MoveList moves = legal;
            MovePicker picker(moves, tt);
            std::vector<Move> order;
            while (const OptionalMove next = picker.next_move(position, 4, local_killers, local_history)) {
                order.push_back(next.move());
            }
            ASSERT_EQ(order.size(), legal.size());
            const bool tt_first = tt && legal.contains(tt.move());
            if (tt_first) {
                EXPECT_EQ(order.front(), tt.move());
            }
            for (std::size_t i = tt_first ? 2 : 1; i < order.size(); ++i) {
                EXPECT_GE(MovePicker::score_move(seer, local_killers, local_history, position, 4, order[i - 1]),
                          MovePicker::score_move(seer, local_killers, local_history, position, 4, order[i]))
                    << uci_text(order);
            }
            std::vector<std::uint32_t> given, expected;
            for (const Move m : order) given.push_back(m.value);
            for (const Move m : legal) expected.push_back(m.value);
            std::sort(given.begin(), given.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(given, expected);
        }
    }
}

// A picker that lists the moves itself hands out exactly the sequence of a
// picker given the list, whatever the table's move: one of the position's
// moves (a quiet one, a capture, a promotion), a move of another position,
// or none; and it lists nothing when the table's move is all that is asked.
TEST_F(MovePickerTest, ListingLaterKeepsTheOrder) {
    std::vector<Board> boards = quillmere_test::random_playout_boards(8, 3, 40);
    for (const auto fen : quillmere_test::BENCH_FENS) {
        boards.push_back(board_of(fen));
    }
    boards.push_back(board);
    for (std::size_t b = 0; b < boards.size(); ++b) {
        const Board& position = boards[b];
        SCOPED_TRACE(position.fen());
        const MoveList legal = position.legal_moves();
        std::vector<OptionalMove> tt_moves{OptionalMove()};
        for (std::uint32_t i = 0; i < legal.size(); i += 4) {
            tt_moves.push_back(legal[i]);
        }
        for (const Move other : boards[(b + 1) % boards.size()].legal_moves()) {
            tt_moves.push_back(other);
        }
        for (const OptionalMove tt : tt_moves) {
            MoveList given = legal;
            MovePicker listed(given, tt);
            MoveList unlisted;
            MovePicker later(unlisted, tt, MovePicker::ListLater{});
            const OptionalMove first = later.next_move(position, 2, killers, history);
            if (tt && legal.contains(tt.move())) {
                EXPECT_EQ(first, tt);
                EXPECT_TRUE(unlisted.empty()) << "listed before the table's move was searched";
            }
            std::vector<OptionalMove> expected, actual{first};
            while (const OptionalMove next = listed.next_move(position, 2, killers, history)) {
                expected.push_back(next);
            }
            expected.push_back(OptionalMove());
            while (actual.back()) {
                actual.push_back(later.next_move(position, 2, killers, history));
            }
            ASSERT_EQ(actual, expected) << (tt ? uci_text(std::vector{tt.move()}) : "no table move");
        }
    }
}

// What upcoming() names is what the next call hands out, and asking for it
// at any point changes nothing of the sequence; before the list is scored
// (the table's move handed out alone) it names nothing.
TEST_F(MovePickerTest, UpcomingIsTheNextMove) {
    std::vector<Board> boards = quillmere_test::random_playout_boards(9, 2, 40);
    for (const auto fen : quillmere_test::BENCH_FENS) {
        boards.push_back(board_of(fen));
    }
    boards.push_back(board);
    for (const Board& position : boards) {
        SCOPED_TRACE(position.fen());
        const MoveList legal = position.legal_moves();
        for (const OptionalMove tt : {OptionalMove(), legal.empty() ? OptionalMove() : OptionalMove(legal[0])}) {
            MoveList plain_list;
            MovePicker plain(plain_list, tt, MovePicker::ListLater{});
            std::vector<OptionalMove> expected;
            do {
                expected.push_back(plain.next_move(position, 2, killers, history));
            } while (expected.back());
            MoveList asked_list;
            MovePicker asked(asked_list, tt, MovePicker::ListLater{});
            std::vector<OptionalMove> actual;
            for (std::size_t i = 0; i < expected.size(); ++i) {
                const OptionalMove named = asked.upcoming();
                if (i % 3 == 1) {
                    EXPECT_EQ(asked.upcoming(), named);  // asked twice
                }
                actual.push_back(asked.next_move(position, 2, killers, history));
                if (named) {
                    EXPECT_EQ(actual.back(), named) << "at move " << i;
                } else {
                    // Only before the list is scored, or after the last move.
                    EXPECT_TRUE(i == 0 || (tt && i == 1) || !actual.back()) << "at move " << i;
                }
            }
            EXPECT_EQ(actual, expected);
        }
    }
}

// The picker's choice: the first of the highest scores, at every length of
// a list (across and within the blocks a vector step takes) and wherever
// the ties fall, including scores at the ends of the range.
TEST(FirstBest, IsTheFirstOfTheHighestScores) {
    std::vector<std::int32_t> scores(256);
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    constexpr std::int32_t LOWEST = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t HIGHEST = std::numeric_limits<std::int32_t>::max();
    for (std::uint32_t size = 1; size <= 256; ++size) {
        for (int round = 0; round < 40; ++round) {
            // Few distinct values, so that ties are common.
            const std::int32_t values[] = {LOWEST, -2'000'000, -5, 0, 7, 4'000'000, 8'000'049, HIGHEST};
            const std::uint32_t distinct = 1 + round % 8;
            for (std::uint32_t i = 0; i < size; ++i) {
                scores[i] = values[next() % distinct];
            }
            const std::uint32_t expected = first_best_scalar(scores.data(), size);
            ASSERT_EQ(first_best(scores.data(), size), expected) << "size " << size << " round " << round;
            for (std::uint32_t i = 0; i < size; ++i) {
                ASSERT_TRUE(scores[i] < scores[expected] || (scores[i] == scores[expected] && i >= expected));
            }
        }
    }
}

}  // namespace
