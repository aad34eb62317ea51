#pragma once

// The sparse trainer: each position touches only the transformer rows of
// its (at most 32 + 32) active features. A batch is split over the threads,
// each summing its gradients into a buffer of its own; the buffers are then
// summed and the AdamW step applied, both split over the threads by
// parameter range.
//
// Target t = lambda * sigmoid(score / SCALE) + (1 - lambda) * result, with
// the score and the result from the side to move's view; loss =
// mean(|sigmoid(out) - t| ^ power).

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "network.hpp"
#include "training_record.hpp"

namespace quillmere_train {

struct TrainConfig {
    std::uint32_t epochs = 10;
    std::size_t batch_size = 16384;
    // Stop after this many steps in all (0: no bound), for short runs.
    std::uint64_t max_steps = 0;
    // AdamW; the rate falls along a cosine from `learning_rate` to
    // `learning_rate * final_rate_factor` over the whole run.
    float learning_rate = 0.001f;
    float final_rate_factor = 0.01f;
    float weight_decay = 0.0f;
    float lambda = 0.75f;
    float loss_power = 2.0f;
    unsigned threads = 1;
    std::uint64_t seed = 1;
    // Where each epoch's checkpoint (epoch-N.ckpt) and network file
    // (epoch-N.qnet) go; none when empty.
    std::filesystem::path out_dir;
    double progress_every = 10.0;
};

struct Dataset {
    std::vector<TrainingRecord> train;
    std::vector<TrainingRecord> validation;
};

// The records of every data file the paths name, the last
// `validation_fraction` of each file held out (whole games, mostly, since a
// file holds its games one after the other). Warnings go to `log`; false,
// with the reason in `error`, when a file cannot be used.
[[nodiscard]] bool load_dataset(const std::vector<std::filesystem::path>& paths, double validation_fraction,
                                Dataset& dataset, std::ostream& log, std::string& error);

// Runs job(i) for i = 0 .. size-1 on the pool's threads (the caller's being
// 0) and returns once all have finished.
class WorkerPool {
public:
    explicit WorkerPool(unsigned size);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    [[nodiscard]] unsigned size() const { return static_cast<unsigned>(threads_.size()) + 1; }
    void run(const std::function<void(unsigned)>& job);

private:
    void work(unsigned index);

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    const std::function<void(unsigned)>* job_ = nullptr;
    std::uint64_t generation_ = 0;
    unsigned pending_ = 0;
    bool shutting_down_ = false;
};

// The training target of a record.
[[nodiscard]] float target_of(const TrainingRecord& record, float lambda);

// The mean loss of the network over the records.
[[nodiscard]] double mean_loss(const Network& network, std::span<const TrainingRecord> records, float lambda,
                               float power, WorkerPool& pool);

class Trainer {
public:
    Trainer(Network& network, const TrainConfig& config);

    // Trains on the dataset for the configured epochs, printing progress and
    // each epoch's losses; false when a checkpoint could not be written.
    bool train(const Dataset& dataset, std::ostream& progress);

    // One step on a batch: gradients and the AdamW update. Returns the
    // batch's mean loss.
    double step(std::span<const TrainingRecord* const> batch);

    [[nodiscard]] std::uint64_t steps() const { return steps_; }

private:
    [[nodiscard]] float rate_at(std::uint64_t step) const;

    Network& network_;
    TrainConfig config_;
    WorkerPool pool_;
    std::vector<std::vector<float>> gradients_;  // per thread
    std::vector<double> losses_;                 // per thread
    std::vector<float> first_moment_;
    std::vector<float> second_moment_;
    std::uint64_t steps_ = 0;
    std::uint64_t total_steps_ = 1;
};

}  // namespace quillmere_train
