/*
 * Tests the trainer, first alone and then as the last part of the whole pipeline. The first test
 * gives every position the same score, so the right answer is known in advance and the network's
 * output can be checked against it. The second generates games, loads them, trains briefly, and
 * passes the network through both its checkpoint and its exported form before comparing the engine
 * with the float network.
 */
#include "trainer.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "board/game_state.hpp"
#include "data_file.hpp"
#include "datagen.hpp"
#include "engine.hpp"
#include "network_check.hpp"
#include "temp_dir.hpp"

namespace {

using quillmere_core::board::Board;
using quillmere_train::Network;
using quillmere_train::NetworkShape;
using quillmere_train::Outcome;
using quillmere_train::TrainingRecord;
using quillmere_train_test::TempDir;

// Positions of random games, each with the given score.
std::vector<TrainingRecord> random_positions(std::size_t count, std::int32_t score) {
    // A fixed seed gives the same positions on every call and every run, so the outcome does not
    // hang on chance.
    quillmere_train::Rng rng = quillmere_train::shard_rng(3, 0);
    std::vector<TrainingRecord> records;
    Board board = Board::starting_position();
    while (records.size() < count) {
        const auto moves = board.legal_moves();
        // Starts over when the game has ended or its history has grown past 120. The test also
        // guarantees that moves is not empty, which the modulo below needs.
        if (moves.size() == 0 || !board.state().is_in_progress() || board.history.size() > 120) {
            board = Board::starting_position();
            continue;
        }
        // Recorded before the move is played, so the start position is included. The score is
        // stored unchanged whichever side is to move, since records hold it from the mover's view.
        records.push_back(TrainingRecord::of(board, score, Outcome::Draw));
        board.push_move_unchecked(moves[rng.next_u32() % moves.size()]);
    }
    return records;
}

// With lambda 1 the target is the score alone: a network trained on
// positions that all score +300 evaluates new positions near +300, and its
// loss falls.
TEST(ThreadedTrainerTest, LearnsTheScoreOfItsPositions) {
    for (const auto activation : {quillmere_train::Activation::SquaredClippedRelu,
                                  quillmere_train::Activation::ClippedRelu}) {
        // Each activation gets a network of its own with the same seed, so the second run does not
        // start from trained weights.
        Network network(NetworkShape{32, 2, activation});
        network.randomise(1);
        quillmere_train::TrainConfig config;
        config.threads = 2;
        // The weight of the game result is 1 - lambda = 0, so the Draw stored in each record has
        // no effect and all targets are equal.
        config.lambda = 1.0f;
        config.learning_rate = 0.01f;
        config.batch_size = 256;
        config.epochs = 20;
        quillmere_train::Dataset data;
        data.train = random_positions(2048, 300);
        data.validation = random_positions(200, 300);
        // A pool for the two loss measurements made here; the trainer has its own. Size 2 means
        // one extra thread, as the caller works as number 0.
        quillmere_train::WorkerPool pool(2);
        // Lambda 1 and power 2 match the trainer's settings, the power being the default of
        // TrainConfig, so the loss measured is the one being minimised.
        const double before = quillmere_train::mean_loss(network, data.validation, 1.0f, 2.0f, pool);
        quillmere_train::Trainer trainer(network, config);
        std::ostringstream progress;
        ASSERT_TRUE(trainer.train(data, progress));
        // 2048 records in batches of 256 make 8 steps an epoch, and 20 epochs make 160.
        EXPECT_EQ(trainer.steps(), 160u);
        const double after = quillmere_train::mean_loss(network, data.validation, 1.0f, 2.0f, pool);
        EXPECT_LT(after, before / 10) << progress.str();
        for (const TrainingRecord& r : data.validation) {
            // Allows 240 to 360. The loss compares sigmoids, so this checks separately that the
            // evaluation itself comes out on the score's scale.
            EXPECT_NEAR(network.evaluate(r), 300.0f, 60.0f) << r.board().fen();
        }
        EXPECT_NE(progress.str().find("epoch 20: train loss"), std::string::npos) << progress.str();
    }
}

// The whole way in small: a few games of self-play, a few training steps,
// the export, and the engine's evaluation with the network file against the
// trainer's float evaluation on the held-out positions.
TEST(ThreadedPipelineTest, DataTrainingExportAndCheck) {
    TempDir dir;
    quillmere_train::DatagenConfig datagen;
    // The shards get a subfolder, apart from the checkpoints and network files written to the
    // folder above it.
    datagen.out_dir = dir.path() / "data";
    datagen.threads = 2;
    datagen.games = 4;
    datagen.soft_nodes = 400;
    datagen.hash_megabytes = 1;
    datagen.adjudication.max_plies = 80;
    std::atomic<bool> stop{false};
    quillmere_train::DatagenCounters counters;
    std::ostringstream log;
    ASSERT_TRUE(quillmere_train::run_datagen(datagen, stop, counters, log));

    quillmere_train::Dataset data;
    std::string error;
    // Holds out the last fifth of each shard; the rest is for training.
    ASSERT_TRUE(quillmere_train::load_dataset({datagen.out_dir}, 0.2, data, log, error)) << error;
    // Makes sure that the few short games gave enough records for the steps below to mean
    // something.
    ASSERT_GT(data.train.size(), 100u);
    ASSERT_GT(data.validation.size(), 10u);

    Network network(NetworkShape{64, 1, quillmere_train::Activation::SquaredClippedRelu});
    network.randomise(2);
    quillmere_train::TrainConfig config;
    config.threads = 2;
    config.batch_size = 64;
    // The step bound ends the run, in place of the default ten epochs, and the count is checked to
    // be exactly 20.
    config.max_steps = 20;
    config.out_dir = dir.path();
    quillmere_train::Trainer trainer(network, config);
    ASSERT_TRUE(trainer.train(data, log)) << log.str();
    EXPECT_EQ(trainer.steps(), 20u);
    ASSERT_TRUE(std::filesystem::exists(dir.path() / "epoch-1.ckpt"));
    ASSERT_TRUE(std::filesystem::exists(dir.path() / "epoch-1.qnet"));

    // The checkpoint reads back as the network.
    ASSERT_TRUE(network.save(dir.path() / "net.ckpt", error)) << error;
    const std::optional<Network> reloaded = Network::load(dir.path() / "net.ckpt", error);
    ASSERT_TRUE(reloaded) << error;
    EXPECT_EQ(reloaded->parameters(), network.parameters());
    {
        const auto bytes = network.export_bytes();
        // For this shape the sum is 48 + 2 * 49344 + 4 = 98740 bytes. It has to change along with
        // the shape or the file layout.
        ASSERT_EQ(bytes.size(), 48 + 2 * (768 * 64 + 64 + 2 * 64) + 4);
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before the engine opens it.
        std::ofstream(dir.path() / "net.qnet", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    quillmere_engine::Engine engine;
    EXPECT_EQ(engine.load_network((dir.path() / "net.qnet").string()), std::nullopt);
    // Compares the exported file with the network reloaded from the checkpoint. Its parameters
    // were found equal to the trained ones above, so both files stand for the same network.
    const auto report = quillmere_train::check_network(dir.path() / "net.qnet", *reloaded, data.validation, error);
    ASSERT_TRUE(report) << error;
    EXPECT_EQ(report->positions, data.validation.size());
    // The float network computes with the rounded weights: only the integer
    // divisions (truncating, under 1 cp) and float rounding differ.
    EXPECT_LT(report->mean_difference, 1.0) << quillmere_train::describe(*report);
    // A single position is given a little more room than the mean.
    EXPECT_LT(report->largest_difference, 1.5) << quillmere_train::describe(*report);
}

}  // namespace
