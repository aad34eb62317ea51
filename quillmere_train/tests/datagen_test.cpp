/*
 * Tests self-play data generation from the start positions up to the shard files on disk. The
 * first tests call the start position and game functions directly, with a fixed seed and shard, so
 * that games can be compared record by record. The last one runs the threaded generator twice into
 * one folder, then reads the files back and holds them against the counters of both runs.
 */
#include "datagen.hpp"

#include <gtest/gtest.h>

#include <set>

#include "board/game_state.hpp"
#include "data_file.hpp"
#include "engine.hpp"
#include "temp_dir.hpp"

namespace {

using quillmere_core::board::Board;
using quillmere_train::DatagenConfig;
using quillmere_train::Outcome;
using quillmere_train::TrainingRecord;
using quillmere_train_test::TempDir;

TEST(DatagenTest, Chess960StartsAreTheNineHundredAndSixtyPositions) {
    // In the usual Chess960 numbering 518 is the standard setup, which pins the numbering and not
    // just the set of positions.
    EXPECT_EQ(quillmere_train::chess960_start(518).fen(), Board::starting_position().fen());
    std::set<std::string> seen;
    for (unsigned n = 0; n < 960; ++n) {
        const Board board = quillmere_train::chess960_start(n);
        seen.insert(board.fen());
        EXPECT_EQ(board.castling, quillmere_core::board::Castling::ALL) << board.fen();
        // White's back rank is the last of the FEN's placement field, so it follows the last
        // slash. All its squares are occupied, so it is eight letters with no digits.
        const std::string back_rank = board.fen().substr(board.fen().rfind('/') + 1, 8);
        const auto king = back_rank.find('K');
        // The first rook must stand before the king and the last one after it, as castling to both
        // sides needs.
        EXPECT_LT(back_rank.find('R'), king) << n;
        EXPECT_GT(back_rank.rfind('R'), king) << n;
    }
    EXPECT_EQ(seen.size(), 960u);
}

// A tiny budget: a few hundred nodes a move, short games.
DatagenConfig tiny_config(const std::filesystem::path& out) {
    DatagenConfig config;
    config.out_dir = out;
    config.soft_nodes = 300;
    config.hash_megabytes = 1;
    config.adjudication.max_plies = 60;
    config.adjudication.win_score = 600;
    return config;
}

// Plays games with one engine and one generator that runs on from game to game, so the result
// depends on the seed, the shard and the count. A call of play_game() that yields no game is not
// counted and the loop tries again.
std::vector<std::vector<TrainingRecord>> games_of(std::uint64_t seed, std::uint64_t shard, unsigned count) {
    quillmere_engine::Engine engine;
    quillmere_train::Rng rng = quillmere_train::shard_rng(seed, shard);
    const DatagenConfig config = tiny_config({});
    const std::atomic<bool> stop{false};
    std::vector<std::vector<TrainingRecord>> games;
    while (games.size() < count) {
        if (auto game = quillmere_train::play_game(engine, rng, config, stop)) {
            games.push_back(game->records);
        }
    }
    return games;
}

// The same seed and shard play the same games; another shard or seed plays
// none of them. Within a game every record carries the same result, seen
// from its side to move.
TEST(DatagenTest, ShardsNeverRepeatAnothersGames) {
    const auto a = games_of(1, 0, 3);
    EXPECT_EQ(games_of(1, 0, 3), a);
    for (const auto& game : a) {
        // Must stop the test here, since game.front() below needs a record.
        ASSERT_FALSE(game.empty());
        // Results are stored from the mover's view, so those with Black to move are flipped: a
        // loss for Black (0) becomes 2 - 0 = 2, a win for White.
        const auto white_result = [](const TrainingRecord& r) {
            return r.black_to_move() ? quillmere_train::flipped(r.outcome()) : r.outcome();
        };
        for (const TrainingRecord& r : game) {
            EXPECT_EQ(white_result(r), white_result(game.front()));
        }
    }
    for (const auto& other : {games_of(1, 1, 3), games_of(2, 0, 3)}) {
        for (const auto& game : other) {
            for (const auto& mine : a) {
                // Whole games are compared, so two games may share opening positions and still
                // count as different.
                EXPECT_NE(game, mine);
            }
        }
    }
}

// A run writes its shards; a second run starts new ones beside them and
// keeps the old. Every record is valid and none is in check.
TEST(ThreadedDatagenTest, RunsWriteNewShardsOfValidRecords) {
    TempDir dir;
    DatagenConfig config = tiny_config(dir.path());
    config.threads = 2;
    config.games = 3;
    config.chess960 = 0.5;
    std::atomic<bool> stop{false};
    quillmere_train::DatagenCounters counters;
    std::ostringstream progress;
    ASSERT_TRUE(quillmere_train::run_datagen(config, stop, counters, progress));
    // A lower bound, as two threads may finish more games than the three asked for.
    EXPECT_GE(counters.games.load(), 3u);
    // Each of the two threads wrote a shard, numbers 0 and 1, so the next free one is 2.
    EXPECT_EQ(quillmere_train::next_shard_number(dir.path()), 2u);
    // Fresh counters keep the two runs apart for the sum at the end.
    quillmere_train::DatagenCounters more;
    ASSERT_TRUE(quillmere_train::run_datagen(config, stop, more, progress));
    const auto files = quillmere_train::data_files(dir.path());
    ASSERT_EQ(files.size(), 4u);
    EXPECT_EQ(files[3].filename(), "shard-00003.qdat");
    std::uint64_t total = 0;
    for (const auto& file : files) {
        const auto read = quillmere_train::read_data_file(file);
        EXPECT_EQ(read.error, "");
        EXPECT_EQ(read.warning, "");
        for (const TrainingRecord& r : read.records) {
            const Board board = r.board();
            EXPECT_EQ(board.legal_moves_and_meta().meta.checkers, 0u) << board.fen();
            // Below this bound a score is also clear of the 32767 at which TrainingRecord::of()
            // clamps.
            EXPECT_LT(std::abs(r.score), 30000) << board.fen();
        }
        total += read.records.size();
    }
    // The files of both runs together must hold as many records as the two runs counted, so none
    // was lost, overwritten or counted twice.
    EXPECT_EQ(total, counters.positions.load() + more.positions.load());
    EXPECT_NE(progress.str().find("positions"), std::string::npos);
}

}  // namespace
