/*
 * Runs real searches through Engine and checks from the test thread when they report, in what
 * order, and what the engine's tables hold afterwards. `start` gives the engine a reporter that
 * forwards everything to a shared Record, which the test keeps as well. The searching side fills
 * that Record under its mutex while the test polls it or blocks in `wait`. Most tests use a search
 * without limits, so its completion shows that the engine call under test ended it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "engine.hpp"
#include "test_positions.hpp"
#include "test_support.hpp"

using namespace quillmere_engine;
using namespace std::chrono_literals;
using quillmere_core::board::Board;
using quillmere_core::board::OptionalMove;

namespace {

// What a search reported, shared between the test and the search thread.
class Record {
public:
    void add(SearchInfo info) {
        std::lock_guard lock(mutex_);
        infos_.push_back(std::move(info));
    }
    // The result and its order are set under one lock, so whoever sees the result also sees a
    // valid order. Notifying after the inner scope has released the mutex lets a woken waiter take
    // it at once.
    void complete(SearchResult result) {
        {
            std::lock_guard lock(mutex_);
            result_ = std::move(result);
            order_ = next_order()++;
        }
        done_.notify_all();
    }
    // The result, once the search has completed within the timeout.
    std::optional<SearchResult> wait(std::chrono::seconds timeout = 60s) {
        std::unique_lock lock(mutex_);
        // The predicate is tested before sleeping, so a search that completed earlier returns at
        // once and a spurious wakeup is ignored. On a timeout the optional is still empty. The
        // result is copied out, so `wait` can be called again.
        done_.wait_for(lock, timeout, [this] { return result_.has_value(); });
        return result_;
    }
    bool completed() {
        std::lock_guard lock(mutex_);
        return result_.has_value();
    }
    int order() {
        std::lock_guard lock(mutex_);
        return order_;
    }
    std::size_t info_count() {
        std::lock_guard lock(mutex_);
        return infos_.size();
    }

private:
    // One counter serves all records of the process, so the orders of two records can be compared:
    // the one that completed first has the smaller number.
    static int& next_order() {
        static int order = 0;
        return order;
    }
    std::mutex mutex_;
    std::condition_variable done_;
    std::vector<SearchInfo> infos_;
    std::optional<SearchResult> result_;
    // Stays -1 until `complete` runs, so an order means something only after the search has
    // reported.
    int order_ = -1;
};

// The engine owns the reporter, but the Record is shared, so the test can still read the result
// once the reporter is gone.
class RecordReporter final : public SearchReporter {
public:
    explicit RecordReporter(std::shared_ptr<Record> record) : record_(std::move(record)) {}
    void receive_search_info(SearchInfo info) override { record_->add(std::move(info)); }
    void search_complete(SearchResult result) override { record_->complete(std::move(result)); }

private:
    std::shared_ptr<Record> record_;
};

// Starts a search and returns what it will report.
std::shared_ptr<Record> start(Engine& engine, const Board& board, const SearchLimits& limits) {
    auto record = std::make_shared<Record>();
    engine.start_search(board, limits, std::make_unique<RecordReporter>(record));
    return record;
}

SearchLimits infinite() { return SearchLimits{}; }
SearchLimits depth(std::int16_t d) { return SearchLimits{{TimeLimit::Infinite{}}, SearchLimits::NO_NODE_LIMIT, d}; }

// A result without a best move counts as not legal, and the move is not read in that case.
bool legal(const Board& board, const SearchResult& result) {
    return result.best_move && board.legal_moves().contains(result.best_move.move());
}

}  // namespace

TEST(ThreadedEngine, SearchReportsALegalMoveOnItsOwnThread) {
    Engine engine;
    const Board board = Board::starting_position();
    const auto record = start(engine, board, depth(4));
    const auto result = record->wait();
    ASSERT_TRUE(result);
    EXPECT_TRUE(legal(board, *result));
    EXPECT_EQ(record->info_count(), 3u);  // depths 1 to 3; the depth-4 result is the final report
    EXPECT_EQ(result->info.depth, 4);
}

TEST(ThreadedEngine, StopEndsAnUnlimitedSearchWithAMove) {
    Engine engine;
    const Board board = quillmere_test::setup(quillmere_test::START_FEN, "e2e4 e7e5");
    const auto record = start(engine, board, infinite());
    std::this_thread::sleep_for(50ms);
    // Shows that the search was still running, so that the result below comes from the abort.
    EXPECT_FALSE(record->completed());
    engine.abort_search();
    const auto result = record->wait();
    ASSERT_TRUE(result);
    EXPECT_TRUE(legal(board, *result));
}

TEST(ThreadedEngine, SearchesRunOneAfterTheOtherAndStopReachesEvery) {
    Engine engine;
    const Board board = Board::starting_position();
    const auto first = start(engine, board, infinite());
    const auto second = start(engine, board, infinite());
    std::this_thread::sleep_for(20ms);
    // A single abort has to end both searches. If it missed the second, that one would run on and
    // its `wait` would give an empty optional after 60 seconds.
    engine.abort_search();
    const auto a = first->wait();
    const auto b = second->wait();
    ASSERT_TRUE(a && b);
    // Compared only after both waits succeeded, since an unfinished record would still have order
    // -1.
    EXPECT_LT(first->order(), second->order());
    EXPECT_TRUE(legal(board, *a));
    EXPECT_TRUE(legal(board, *b));
}

TEST(ThreadedEngine, NewGameStopsTheSearchBeforeClearing) {
    Engine engine;
    const Board board = Board::starting_position();
    const auto record = start(engine, board, infinite());
    std::this_thread::sleep_for(20ms);
    engine.new_game();
    // The search reported before the tables were cleared.
    EXPECT_TRUE(record->completed());
    EXPECT_EQ(engine.get_tt_entry(board), std::nullopt);
    EXPECT_TRUE(engine.get_pv(board).empty());
}

TEST(ThreadedEngine, TableQueriesStopASearchThatWouldNeverEnd) {
    Engine engine;
    Board board = Board::starting_position();
    const auto record = start(engine, board, infinite());
    std::this_thread::sleep_for(20ms);
    // Nothing aborts the search here, so `get_pv` itself has to end it. The check that follows
    // uses `completed` without waiting, which requires the report to be in before the query
    // returns.
    const std::vector<quillmere_core::board::Move> pv = engine.get_pv(board);
    ASSERT_TRUE(record->completed());
    const auto result = record->wait();
    ASSERT_FALSE(pv.empty());
    EXPECT_TRUE(board.legal_moves().contains(pv.front()));
    EXPECT_EQ(board, Board::starting_position());  // the caller's board is untouched
    const auto entry = engine.get_tt_entry(board);
    ASSERT_TRUE(entry);
    // A line read from the table begins with the root entry's best move, so both queries agree as
    // long as nothing writes to the table between them.
    EXPECT_EQ(entry->best_move, OptionalMove(pv.front()));
}

TEST(ThreadedEngine, TableQueriesWaitForALimitedSearch) {
    Engine engine;
    const Board board = Board::starting_position();
    const auto record = start(engine, board, depth(6));
    ASSERT_FALSE(engine.set_tt_size(2));  // waits for the search, then replaces the table
    EXPECT_TRUE(record->completed());
    EXPECT_EQ(record->wait()->info.depth, 6);  // not cut short
    // The finished search worked on the old table; the new one starts out empty, so the root
    // position has no entry.
    EXPECT_EQ(engine.get_tt_entry(board), std::nullopt);
}

TEST(ThreadedEngine, DroppingTheEngineStopsItsSearches) {
    const Board board = Board::starting_position();
    std::shared_ptr<Record> record;
    {
        // The inner scope destroys the engine while the unlimited search is still running, with no
        // abort call. The record is declared outside so that it outlives the engine.
        Engine engine;
        record = start(engine, board, infinite());
        std::this_thread::sleep_for(20ms);
    }
    // The search thread keeps what it shares alive until it has reported.
    const auto result = record->wait();
    ASSERT_TRUE(result);
    EXPECT_TRUE(legal(board, *result));
}

TEST(ThreadedEngine, BenchWaitsForARunningSearch) {
    Engine engine;
    const Board board = Board::starting_position();
    const auto record = start(engine, board, infinite());
    // Equal node counts require that the first bench run leaves nothing behind that changes the
    // second.
    EXPECT_EQ(engine.bench(1).nodes, engine.bench(1).nodes);
    EXPECT_TRUE(record->completed());
}
