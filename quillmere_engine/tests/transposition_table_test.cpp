#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "board/board.hpp"
#include "move_test_helpers.hpp"
#include "test_support.hpp"
#include "transposition_table.hpp"

namespace {

using namespace quillmere_engine::transposition_table;
using quillmere_core::board::Board;
using quillmere_core::board::Move;
using quillmere_core::board::MoveBuilder;
using quillmere_core::board::MoveFlags;
using quillmere_core::board::OptionalMove;
using quillmere_core::board::Piece;
using quillmere_core::board::Square;
using quillmere_core::board::ZobristHash;
using quillmere_engine::Score;
using quillmere_engine_test::legal_move;
using quillmere_engine_test::uci_text;

constexpr std::size_t MB1_SLOTS = 65'536;

TranspositionEntry entry_with(Score score, OptionalMove move = OptionalMove(), std::int16_t depth = 1) {
    return TranspositionEntry{score, move, depth, TranspositionFlag::Exact};
}

// A hash with the given key (upper half) and index bits (lower half).
constexpr ZobristHash hash_of(std::uint32_t key, std::uint32_t low) {
    return ZobristHash(std::uint64_t{key} << 32 | low);
}

TEST(TranspositionTable, SlotSizeAndDefaultTable) {
    static_assert(sizeof(TranspositionEntryInternal) == 16);
    static_assert(TranspositionTable::SLOTS_PER_MEGABYTE == MB1_SLOTS);
    const TranspositionTable tt(32);
    EXPECT_EQ(tt.size(), 2'097'152u);
    EXPECT_EQ(tt.megabytes(), 32u);
    EXPECT_EQ(tt.occupancy(), 0u);
}

TEST(TranspositionTable, SlotIndexScalesTheLowerHalfAndKeysTheUpperHalf) {
    struct Case {
        std::size_t megabytes;
        std::uint32_t low;
        std::size_t index;  // low * slots >> 32
    };
    const Case cases[] = {
        {1, 0, 0},          {1, 0xFFFF, 0},          {1, 0x10000, 1},        {1, 0x80000000, 32'768},
        {1, 0xFFFFFFFF, 65'535},
        {3, 0xFFFF, 2},     {3, 0x10000, 3},         {3, 0x55555556, 65'536}, {3, 0xFFFFFFFF, 196'607},
        {32, 0xFFFF, 31},   {32, 0x80000000, 1'048'576}, {32, 0xFFFFFFFF, 2'097'151},
    };
    for (const auto& c : cases) {
        const TranspositionTable tt(c.megabytes);
        for (const std::uint32_t key : {0u, 0xDEADBEEFu}) {
            EXPECT_EQ(tt.index_of(hash_of(key, c.low)), c.index) << c.megabytes << " MB, low " << c.low;
        }
    }
    EXPECT_EQ(TranspositionTable::key_of(ZobristHash(0x0123456789ABCDEFull)), 0x01234567u);
}

// Above 65,536 MB there are more than 2^32 slots and the product of the
// lower half and the slot count no longer fits 64 bits; the index must
// still reach the top of the table. The allocator backs a single slot
// (nothing here touches the slots), so no large memory is taken.
TEST(TranspositionTable, SlotIndexOfTablesBeyondFourBillionSlots) {
    const TranspositionTable tt(131'072, [](std::size_t, std::size_t) { return std::calloc(1, 16); });
    ASSERT_EQ(tt.size(), std::size_t{1} << 33);
    EXPECT_EQ(tt.index_of(hash_of(7, 0x80000000)), std::size_t{1} << 32);
    EXPECT_EQ(tt.index_of(hash_of(7, 0xFFFFFFFF)), (std::size_t{1} << 33) - 2);
}

TEST(TranspositionTable, OccupancyCountsWrittenSlotsPerMille) {
    TranspositionTable tt(1);
    EXPECT_EQ(tt.occupancy(), 0u);
    tt.set(hash_of(1, 0), entry_with(Score(1)));
    EXPECT_EQ(tt.occupancy(), 0u);  // 1000 / 65,536
    // Slot i holds the lower halves i * 65,536 .. i * 65,536 + 65,535.
    for (std::uint32_t slot = 1; slot < 65; ++slot) {
        tt.set(hash_of(1, slot << 16), entry_with(Score(1)));
    }
    tt.set(hash_of(2, 64u << 16 | 0x1234), entry_with(Score(2)));  // slot 64 again: not counted twice
    EXPECT_EQ(tt.occupancy(), 0u);                                   // 65 slots: 65,000 / 65,536
    tt.set(hash_of(1, 65u << 16), entry_with(Score(1)));
    EXPECT_EQ(tt.occupancy(), 1u);  // 66 slots
}

TEST(TranspositionTable, SameSlotKeepsOnlyTheLastWrite) {
    TranspositionTable tt(1);
    const ZobristHash first = hash_of(0xAAAA0001, 0x00051234);
    const ZobristHash second = hash_of(0xBBBB0002, 0x0005FFFF);
    ASSERT_EQ(tt.index_of(first), tt.index_of(second));
    const TranspositionEntry a{Score(35), OptionalMove(), 3, TranspositionFlag::Lowerbound};
    const TranspositionEntry b{Score(-20), OptionalMove(), 9, TranspositionFlag::Upperbound};
    tt.set(first, a);
    EXPECT_EQ(tt.get(first), a);
    tt.set(second, b);
    EXPECT_EQ(tt.get(first), std::nullopt);
    EXPECT_EQ(tt.get(second), b);
    for (std::uint32_t slot = 6; slot < 71; ++slot) {
        tt.set(hash_of(1, slot << 16), a);
    }
    EXPECT_EQ(tt.occupancy(), 1u);  // 66 slots: the shared one (5) once
    tt.set(first, a);               // overwriting again
    EXPECT_EQ(tt.occupancy(), 1u);
}

TEST(TranspositionTable, GetNeedsTheKeyAndAWrittenSlot) {
    TranspositionTable tt(1);
    // A fresh slot is all zero: a hash whose key is 0 must still miss it.
    EXPECT_EQ(tt.get(hash_of(0, 0x12345678)), std::nullopt);
    const ZobristHash hash = hash_of(0x01020304, 0x12345678);
    const TranspositionEntry e{Score(-7), OptionalMove(), -2, TranspositionFlag::Upperbound};
    tt.set(hash, e);
    EXPECT_EQ(tt.get(hash), e);
    EXPECT_EQ(tt.get(hash_of(0x01020305, 0x12345678)), std::nullopt);  // same slot, other key
    EXPECT_EQ(tt.get(hash_of(0, 0x12345678)), std::nullopt);
}

TEST(TranspositionTable, MateAndTablebaseScoresCountFromTheStoredNode) {
    struct Case {
        std::int32_t score;
        std::int32_t store_ply;
        std::int32_t stored;
        std::int32_t read_ply;
        std::int32_t read;
    };
    const Case cases[] = {
        {19'999'990, 4, 19'999'994, 6, 19'999'988},      // mate in 10 from the root, seen again 2 plies deeper
        {-19'999'990, 4, -19'999'994, 6, -19'999'988},   // the mated side
        {35, 4, 35, 6, 35},                               // ordinary scores pass unchanged at any ply
        {-35, 17, -35, 0, -35},
        {999'000, 5, 999'000, 9, 999'000},                // the largest ordinary score
        {-999'000, 5, -999'000, 9, -999'000},
        {999'995, 3, 999'998, 7, 999'991},                // a tablebase win 5 plies from the root
        {-999'995, 3, -999'998, 7, -999'991},             // and its loss
        {999'995, 5, 1'000'000, 1, 999'999},              // reached at the node where it was probed
        {1'000'001, 5, 1'000'006, 5, 1'000'001},          // the smallest mate scores
        {-1'000'001, 5, -1'000'006, 5, -1'000'001},
        {0, 3, 0, 9, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.score);
        EXPECT_EQ(score_to_tt(Score(c.score), c.store_ply).raw(), c.stored);
        EXPECT_EQ(score_from_tt(Score(c.stored), c.read_ply).raw(), c.read);
    }
}

TEST(TranspositionTable, EntryAndFlagText) {
    const Move e2e4 = MoveBuilder{MoveFlags::DOUBLE_PAWN_PUSH, Square::E2, Square::E4, Piece::None, Piece::None,
                                  Piece::WhitePawn}
                          .build();
    const Move e7e8q =
        MoveBuilder{MoveFlags::NONE, Square::E7, Square::E8, Piece::WhiteQueen, Piece::None, Piece::WhitePawn}.build();
    const std::pair<TranspositionEntry, std::string_view> cases[] = {
        {{Score(35), e2e4, 7, TranspositionFlag::Lowerbound}, "depth=7\nscore=+0.35 Lowerbound\nbest_move=e2e4"},
        {{Score(-120), OptionalMove(), 0, TranspositionFlag::Upperbound},
         "depth=0\nscore=-1.20 Upperbound\nbest_move=<none>"},
        {{Score(19'999'995), e7e8q, -1, TranspositionFlag::Exact}, "depth=-1\nscore=+M3 Exact\nbest_move=e7e8q"},
    };
    for (const auto& [entry, text] : cases) {
        EXPECT_EQ(to_string(entry), text);
    }
    EXPECT_EQ(to_string(TranspositionFlag::Exact), "Exact");
    EXPECT_EQ(to_string(TranspositionFlag::Lowerbound), "Lowerbound");
    EXPECT_EQ(to_string(TranspositionFlag::Upperbound), "Upperbound");
}

// Fills 100 distinct slots of a 1 MB table.
void fill(TranspositionTable& tt) {
    for (std::uint32_t slot = 0; slot < 100; ++slot) {
        tt.set(hash_of(slot + 1, slot << 16), entry_with(Score(static_cast<std::int32_t>(slot))));
    }
}

TEST(TranspositionTable, ClearEmptiesEverySlot) {
    TranspositionTable tt(1);
    fill(tt);
    ASSERT_EQ(tt.occupancy(), 1u);
    tt.clear();
    EXPECT_EQ(tt.size(), MB1_SLOTS);
    EXPECT_EQ(tt.occupancy(), 0u);
    for (std::uint32_t slot = 0; slot < 100; ++slot) {
        EXPECT_EQ(tt.get(hash_of(slot + 1, slot << 16)), std::nullopt) << slot;
    }
}

// A clear starts a new generation and leaves the slots as they are. A slot
// written once and never again must stay empty through every later clear,
// the wrap of the generation count included (where it would read as current
// again unless the wrap really empties the table), while the slots written
// after each clear are found.
TEST(TranspositionTable, SlotsStayEmptyThroughTheGenerationWrap) {
    TranspositionTable tt(1);
    const ZobristHash once = hash_of(0xC0FFEE, 0xF0000000);  // beyond the slots fill() writes
    tt.set(once, entry_with(Score(7)));
    for (unsigned clears = 1; clears <= 2 * TranspositionTable::GENERATIONS + 1; ++clears) {
        tt.clear();
        ASSERT_EQ(tt.occupancy(), 0u) << clears;
        ASSERT_EQ(tt.get(once), std::nullopt) << clears;
        for (std::uint32_t slot = 0; slot < 100; ++slot) {
            ASSERT_EQ(tt.get(hash_of(slot + 1, slot << 16)), std::nullopt) << clears << " " << slot;
        }
        fill(tt);
        ASSERT_EQ(tt.occupancy(), 1u) << clears;
        ASSERT_EQ(tt.get(hash_of(100, 99 << 16)), entry_with(Score(99))) << clears;
    }
}

// A table this large is cleared by one thread per core, each taking a
// share; slots written over the whole index range, the very last one
// included, must all be gone after the clear.
TEST(TranspositionTable, ClearingALargeTableInSharesEmptiesEverySlot) {
    TranspositionTable tt(129);  // not a multiple of any share size
    std::vector<ZobristHash> written;
    for (std::uint32_t n = 0; n < 256; ++n) {
        written.push_back(hash_of(n + 1, n << 24 | 0xFFFFFF));
    }
    for (const ZobristHash hash : written) {
        tt.set(hash, entry_with(Score(1)));
    }
    ASSERT_TRUE(tt.get(written.back()));
    tt.clear();
    EXPECT_EQ(tt.occupancy(), 0u);
    for (const ZobristHash hash : written) {
        EXPECT_EQ(tt.get(hash), std::nullopt) << hash.value;
    }
}

TEST(TranspositionTable, ResizeReplacesTheTable) {
    TranspositionTable tt(1);
    fill(tt);
    EXPECT_EQ(tt.resize(2), std::nullopt);
    EXPECT_EQ(tt.size(), 2 * MB1_SLOTS);
    EXPECT_EQ(tt.megabytes(), 2u);
    EXPECT_EQ(tt.occupancy(), 0u);
    EXPECT_EQ(tt.get(hash_of(1, 0)), std::nullopt);
}

TEST(TranspositionTable, FailedResizeKeepsTheOldTable) {
    // Memory for up to 32 MB; anything larger "cannot be had".
    TranspositionTable tt(32, [](std::size_t count, std::size_t size) -> void* {
        return count > 32 * MB1_SLOTS ? nullptr : std::calloc(count, size);
    });
    const ZobristHash hash = hash_of(0xCAFE, 0xF0000000);  // beyond the slots filled below
    const TranspositionEntry e{Score(12), OptionalMove(), 5, TranspositionFlag::Lowerbound};
    tt.set(hash, e);
    for (std::uint32_t slot = 1; slot < 2'200; ++slot) {
        tt.set(hash_of(1, slot << 11), e);
    }
    const auto occupancy = tt.occupancy();
    ASSERT_EQ(occupancy, 1u);

    const auto error = tt.resize(131'072);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->text(), "Could not allocate a hash table of 131072 MB; keeping 32 MB");
    EXPECT_EQ(tt.size(), 32 * MB1_SLOTS);
    EXPECT_EQ(tt.megabytes(), 32u);
    EXPECT_EQ(tt.occupancy(), occupancy);
    EXPECT_EQ(tt.get(hash), e);
}

// The byte count of 2^44 MB is 2^64: the largest size that fits is refused
// as memory the machine lacks, one more stops the program.
TEST(TranspositionTable, SizeWhoseByteCountOverflows) {
    TranspositionTable tt(1, [](std::size_t count, std::size_t size) -> void* {
        return count > MB1_SLOTS ? nullptr : std::calloc(count, size);
    });
    const auto error = tt.resize((std::size_t{1} << 44) - 1);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->text(), "Could not allocate a hash table of 17592186044415 MB; keeping 1 MB");
    EXPECT_DEATH((void)tt.resize(std::size_t{1} << 44),
                 "overflow when determining TT size \\(size provided was likely too big\\)");
}

// ------------------------------------------------------------- extract_pv

// Stores each move of the line as the best move of the position it is
// played from.
void store_line(TranspositionTable& tt, Board board, const std::vector<Move>& line) {
    for (const Move move : line) {
        tt.set(board.zobrist_hash, entry_with(Score(0), move));
        board.push_move_unchecked(move);
    }
}

std::vector<Move> parse_line(Board board, std::string_view line) {
    std::vector<Move> moves;
    while (!line.empty()) {
        const auto space = line.find(' ');
        moves.push_back(legal_move(board, line.substr(0, space)));
        board.push_move_unchecked(moves.back());
        line = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    }
    return moves;
}

// extract_pv's moves and what it wrote to standard error; the board must
// come back exactly as it was, history included.
struct Pv {
    std::vector<Move> moves;
    std::string error;
};
Pv extract(const TranspositionTable& tt, Board& board) {
    const Board before = board;
    testing::internal::CaptureStderr();
    Pv pv{tt.extract_pv(board), ""};
    pv.error = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(board == before) << board.fen();
    return pv;
}

// A board with some history behind it, so that restoring it means more
// than restoring the placement.
Board played_board() {
    return quillmere_test::setup("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "h2h3 h7h6");
}

TEST(ExtractPv, FollowsStoredMovesUntilTheTableStops) {
    struct Case {
        std::string_view stored;
        std::string_view pv;
    };
    const Case cases[] = {
        {"", ""},
        {"e2e4", "e2e4"},
        {"e2e4 e7e5 g1f3 b8c6", "e2e4 e7e5 g1f3 b8c6"},  // no entry after the last
        // Knights out and back: the fourth move returns to the first
        // position, and the line ends with it.
        {"g1f3 g8f6 f3g1 f6g8", "g1f3 g8f6 f3g1 f6g8"},
        // A return to a later position (after b1c3) ends the line the same way.
        {"b1c3 g8f6 g1f3 f6g8 f3g1", "b1c3 g8f6 g1f3 f6g8 f3g1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        TranspositionTable tt(1);
        Board board = played_board();
        store_line(tt, board, parse_line(board, c.stored));
        const Pv pv = extract(tt, board);
        EXPECT_EQ(uci_text(pv.moves), c.pv);
        EXPECT_EQ(pv.error, "");
    }
}

TEST(ExtractPv, EntryWithoutMoveEndsTheLine) {
    TranspositionTable tt(1);
    Board board = played_board();
    const auto line = parse_line(board, "e2e4 e7e5");
    store_line(tt, board, line);
    Board end = board;
    for (const Move move : line) end.push_move_unchecked(move);
    tt.set(end.zobrist_hash, entry_with(Score(5)));
    EXPECT_EQ(uci_text(extract(tt, board).moves), "e2e4 e7e5");
}

// A slot can hold a move of another position (a key collision); such a
// move is not made and the line ends before it.
TEST(ExtractPv, MoveIllegalInItsPositionEndsTheLine) {
    const Board start = played_board();
    const Move e2e4 = legal_move(start, "e2e4");
    Board after = start;
    after.push_move_unchecked(e2e4);
    const Move e7e5 = legal_move(after, "e7e5");

    {
        TranspositionTable tt(1);
        Board board = start;
        tt.set(board.zobrist_hash, entry_with(Score(0), e2e4));
        tt.set(after.zobrist_hash, entry_with(Score(0), e2e4));  // White's move, Black to move
        EXPECT_EQ(uci_text(extract(tt, board).moves), "e2e4");
    }
    {
        TranspositionTable tt(1);
        Board board = start;
        tt.set(board.zobrist_hash, entry_with(Score(0), e7e5));  // Black's move, White to move
        EXPECT_EQ(uci_text(extract(tt, board).moves), "");
    }
    {
        // The right squares but another captured piece: not this move.
        TranspositionTable tt(1);
        Board board = quillmere_test::setup("4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", "");
        auto builder = legal_move(board, "e4d5").into_builder();
        builder.captured = Piece::BlackBishop;
        tt.set(board.zobrist_hash, entry_with(Score(0), builder.build()));
        EXPECT_EQ(uci_text(extract(tt, board).moves), "");
    }
}

// A line of `length` moves from the starting position that never repeats a
// position and gives every position its own slot in the table.
std::vector<Move> long_line(const TranspositionTable& tt, std::size_t length) {
    Board board;
    std::vector<ZobristHash> seen{board.zobrist_hash};
    std::vector<std::size_t> slots{tt.index_of(board.zobrist_hash)};
    std::vector<Move> line;
    while (line.size() < length) {
        bool extended = false;
        for (const Move move : board.legal_moves()) {
            board.push_move_unchecked(move);
            const ZobristHash hash = board.zobrist_hash;
            if (std::find(seen.begin(), seen.end(), hash) == seen.end() &&
                std::find(slots.begin(), slots.end(), tt.index_of(hash)) == slots.end()) {
                seen.push_back(hash);
                slots.push_back(tt.index_of(hash));
                line.push_back(move);
                extended = true;
                break;
            }
            board.pop_move();
        }
        if (!extended) {
            ADD_FAILURE() << "the line got stuck after " << line.size() << " moves";
            break;
        }
    }
    return line;
}

TEST(ExtractPv, StopsAtFiftyMoves) {
    struct Case {
        std::size_t stored;
        std::size_t returned;
        std::string_view error;
    };
    const Case cases[] = {
        {49, 49, ""},
        {50, 50, "Reached PV limit, detected loop!\n"},
        {60, 50, "Reached PV limit, detected loop!\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        TranspositionTable tt(1);
        Board board;
        const auto line = long_line(tt, c.stored);
        store_line(tt, board, line);
        const Pv pv = extract(tt, board);
        EXPECT_EQ(uci_text(pv.moves), uci_text(std::vector<Move>(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(c.returned))));
        EXPECT_EQ(pv.error, c.error);
    }
}

// Threads share the table without a lock. Two writers fill one slot with
// the entries of two positions as fast as they can while a reader probes
// both: every hit must be exactly the entry of the position probed, never a
// mix of one write's key and another's data.
TEST(ThreadedTranspositionTable, TornSlotsAreNeverTrusted) {
    TranspositionTable tt(1);
    const ZobristHash first = hash_of(0xAAAA0001, 0x00051234);
    const ZobristHash second = hash_of(0xBBBB0002, 0x0005FFFF);
    ASSERT_EQ(tt.index_of(first), tt.index_of(second));
    const TranspositionEntry a{Score(35), OptionalMove(0x0001'0203u), 3, TranspositionFlag::Lowerbound};
    const TranspositionEntry b{Score(-20), OptionalMove(0x0004'0506u), 9, TranspositionFlag::Upperbound};
    constexpr int WRITES = quillmere_test::SLOW_BUILD ? 20'000 : 200'000;
    std::atomic<int> writers_left{2};
    const auto writer = [&](ZobristHash hash, const TranspositionEntry& entry, std::size_t id) {
        for (int i = 0; i < WRITES; ++i) {
            tt.set(hash, entry, id);
        }
        --writers_left;
    };
    std::thread one(writer, first, a, 0);
    std::thread two(writer, second, b, 1);
    std::uint64_t hits = 0;
    std::uint64_t wrong = 0;
    while (writers_left.load() > 0) {
        for (const auto& [hash, entry] : {std::pair{first, a}, std::pair{second, b}}) {
            if (const auto found = tt.get(hash)) {
                ++hits;
                wrong += !(*found == entry);
            }
        }
    }
    one.join();
    two.join();
    EXPECT_EQ(wrong, 0u) << "of " << hits << " hits";
    EXPECT_EQ(tt.occupancy(), 0u);  // one slot of 65,536, however many threads counted it
}

}  // namespace
