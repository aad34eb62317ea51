/*
 * Fits the network to scored positions by mini-batch gradient descent with Adam. load_dataset
 * splits the records into training and held-out sets, and Trainer::train shuffles pointers to the
 * training records and hands slices of them to step. step runs forward and backward passes in
 * parallel, then updates the parameters in a second parallel pass. WorkerPool supplies the threads
 * for both passes and for mean_loss, and its run returns only when each worker has finished, which
 * is what lets the passes share arrays without locks.
 */
#include "trainer.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <ostream>
#include <random>

#include "data_file.hpp"

namespace quillmere_train {

namespace {

// Sizes the fixed arrays of Forward and step, so it must not be smaller than the largest hidden
// layer the program accepts.
constexpr std::uint32_t MAX_HIDDEN = 2048;
constexpr float ADAM_BETA1 = 0.9f;
constexpr float ADAM_BETA2 = 0.999f;
constexpr float ADAM_EPSILON = 1e-8f;

float sigmoid(float x) { return 1.0f / (1.0f + std::exp(-x)); }

// The accumulators and activations of one position.
struct Forward {
    // The first h entries belong to us and the next h to them, packed by the actual hidden size.
    // The two arrays take 32 KiB together, and the callers keep the struct on the heap.
    alignas(64) float acc[2 * MAX_HIDDEN];
    alignas(64) float act[2 * MAX_HIDDEN];
    float output = 0.0f;
};

// Computes one position's output from the values in p; network supplies just the shape and
// offsets. The hidden size must not exceed MAX_HIDDEN, and f.bucket must be below the bucket
// count. A feature's row starts at feature * h because the transformer weights lie at offset 0.
void forward(const std::vector<float>& p, const Network& network, const Features& f, Forward& out) {
    const std::uint32_t h = network.shape().hidden;
    const float* bias = &p[network.ft_bias_offset()];
    float* us = out.acc;
    float* them = out.acc + h;
    std::copy(bias, bias + h, us);
    std::copy(bias, bias + h, them);
    for (const std::uint16_t feature : f.us) {
        const float* row = &p[std::size_t{feature} * h];
        for (std::uint32_t i = 0; i < h; ++i) {
            us[i] += row[i];
        }
    }
    for (const std::uint16_t feature : f.them) {
        const float* row = &p[std::size_t{feature} * h];
        for (std::uint32_t i = 0; i < h; ++i) {
            them[i] += row[i];
        }
    }
    const Activation a = network.shape().activation;
    const float* w = &p[network.out_weights_offset() + std::size_t{2} * h * f.bucket];
    float sum = 0.0f;
    for (std::uint32_t i = 0; i < 2 * h; ++i) {
        // The unclipped sum stays in acc because step needs it to decide whether a gradient passes
        // through.
        out.act[i] = activate(out.acc[i], a);
        sum += w[i] * out.act[i];
    }
    out.output = sum + p[network.out_bias_offset() + f.bucket];
}

// |e| ^ power and its derivative by e.
float loss_term(float e, float power) { return power == 2.0f ? e * e : std::pow(std::abs(e), power); }
// The sign has to be put back because the power is taken of |e|: power 3 and e = -0.5 give 3 *
// 0.25 * -1 = -0.75. The branch for 2 gives the same value as the general formula without calling
// pow.
float loss_slope(float e, float power) {
    if (power == 2.0f) {
        return 2.0f * e;
    }
    return power * std::pow(std::abs(e), power - 1.0f) * (e < 0.0f ? -1.0f : 1.0f);
}

}  // namespace

// Blends the score, as a win probability, with the game's outcome. A score of 400 gives sigmoid(1)
// = 0.731; with lambda 0.75 and an outcome value of 1 the target is 0.75 * 0.731 + 0.25 = 0.798.
// Lambda 1 ignores the outcome and lambda 0 the score.
float target_of(const TrainingRecord& record, float lambda) {
    const float from_score = sigmoid(static_cast<float>(record.score) / static_cast<float>(SCALE));
    return lambda * from_score + (1.0f - lambda) * outcome_value(record.outcome());
}

// Appends to the dataset without clearing it. A file with an error stops the load and leaves the
// records of earlier files in place, while a warning is logged and that file's records are kept.
bool load_dataset(const std::vector<std::filesystem::path>& paths, double validation_fraction, Dataset& dataset,
                  std::ostream& log, std::string& error) {
    std::vector<std::filesystem::path> files;
    for (const auto& path : paths) {
        const auto found = data_files(path);
        files.insert(files.end(), found.begin(), found.end());
    }
    if (files.empty()) {
        error = "no data files";
        return false;
    }
    for (const auto& file : files) {
        DataReadResult read = read_data_file(file);
        if (!read.error.empty()) {
            error = read.error;
            return false;
        }
        if (!read.warning.empty()) {
            log << "warning: " << read.warning << '\n';
        }
        // The count is truncated per file: at a share of 0.01, 250 records hold out 2 and a file
        // of 50 holds out none.
        const auto held = static_cast<std::size_t>(static_cast<double>(read.records.size()) * validation_fraction);
        const auto split = read.records.end() - static_cast<std::ptrdiff_t>(held);
        dataset.train.insert(dataset.train.end(), read.records.begin(), split);
        dataset.validation.insert(dataset.validation.end(), split, read.records.end());
    }
    return true;
}

// Starts one thread fewer than the size, because the caller of run does the work of index 0. Sizes
// 0 and 1 start no threads.
WorkerPool::WorkerPool(unsigned size) {
    for (unsigned i = 1; i < std::max(1u, size); ++i) {
        threads_.emplace_back([this, i] { work(i); });
    }
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex so that a worker cannot test the condition, miss the notification
        // and then sleep for good.
        shutting_down_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) {
        t.join();
    }
}

// Runs the job once for each index and blocks until the last one is done. That wait keeps the
// pointer to the caller's job valid for the workers. Calls must not overlap or nest, since they
// would overwrite job_ and pending_. An exception leaving the job on a worker thread ends the
// program.
void WorkerPool::run(const std::function<void(unsigned)>& job) {
    {
        std::lock_guard lock(mutex_);
        job_ = &job;
        pending_ = static_cast<unsigned>(threads_.size());
        ++generation_;
    }
    wake_.notify_all();
    job(0);
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return pending_ == 0; });
    job_ = nullptr;
}

// Each worker remembers the last generation it ran, so a spurious wake or a fast finish does not
// run a job twice. None is skipped either, because run waits for each worker before it can raise
// the generation again. A thread that starts late finds the number already changed and goes
// straight to work.
void WorkerPool::work(unsigned index) {
    std::uint64_t seen = 0;
    while (true) {
        const std::function<void(unsigned)>* job = nullptr;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return shutting_down_ || generation_ != seen; });
            if (shutting_down_) {
                return;
            }
            seen = generation_;
            // Copied under the lock, then called without it, so that the workers run side by side.
            job = job_;
        }
        (*job)(index);
        {
            std::lock_guard lock(mutex_);
            --pending_;
        }
        done_.notify_one();
    }
}

// Uses the rounded weights, so the loss is that of the network as it will be exported. An empty
// set gives 0 instead of a division by zero.
double mean_loss(const Network& network, std::span<const TrainingRecord> records, float lambda, float power,
                 WorkerPool& pool) {
    if (records.empty()) {
        return 0.0;
    }
    std::vector<double> sums(pool.size(), 0.0);
    pool.run([&](unsigned t) {
        auto state = std::make_unique<Forward>();
        // Ten records on four threads split at 0, 2, 5, 7 and 10. Each end is the next thread's
        // begin, so there are no gaps or overlaps.
        const std::size_t begin = records.size() * t / pool.size();
        const std::size_t end = records.size() * (t + 1) / pool.size();
        double sum = 0.0;
        for (std::size_t i = begin; i < end; ++i) {
            forward(network.rounded(), network, features_of(records[i], network.shape().buckets), *state);
            sum += loss_term(sigmoid(state->output) - target_of(records[i], lambda), power);
        }
        sums[t] = sum;
    });
    return std::accumulate(sums.begin(), sums.end(), 0.0) / static_cast<double>(records.size());
}

// Each thread gets a gradient array as long as the parameter array, so the backward pass needs no
// locks; memory grows with the thread count. The arrays start at zero, which the first step relies
// on. pool_ must be declared before gradients_ and losses_, whose initialisers read its size.
Trainer::Trainer(Network& network, const TrainConfig& config)
    : network_(network), config_(config), pool_(std::max(1u, config.threads)),
      gradients_(pool_.size(), std::vector<float>(network.parameters().size(), 0.0f)), losses_(pool_.size(), 0.0),
      first_moment_(network.parameters().size(), 0.0f), second_moment_(network.parameters().size(), 0.0f) {}

// Half a cosine wave from the full rate to the final one. With 0.001 and a factor of 0.01 it gives
// 0.001 at step 0, 0.000505 halfway and 0.00001 from the end on. train must have set total_steps_
// first.
float Trainer::rate_at(std::uint64_t step) const {
    const double progress = std::min(1.0, static_cast<double>(step) / static_cast<double>(total_steps_));
    const double high = config_.learning_rate;
    const double low = high * config_.final_rate_factor;
    return static_cast<float>(low + 0.5 * (high - low) * (1.0 + std::cos(M_PI * progress)));
}

// Makes one update from a batch, which must not be empty, and returns the batch's mean loss as it
// was before the update.
double Trainer::step(std::span<const TrainingRecord* const> batch) {
    const Network& net = network_;
    const std::uint32_t h = net.shape().hidden;
    const Activation a = net.shape().activation;
    const std::vector<float>& p = net.rounded();
    // Makes the summed gradient a mean, so its size does not grow with the batch.
    const float scale = 1.0f / static_cast<float>(batch.size());
    const unsigned threads = pool_.size();

    pool_.run([&](unsigned t) {
        std::vector<float>& g = gradients_[t];
        auto state = std::make_unique<Forward>();
        alignas(64) float delta[2 * MAX_HIDDEN];
        double loss = 0.0;
        const std::size_t begin = batch.size() * t / threads;
        const std::size_t end = batch.size() * (t + 1) / threads;
        for (std::size_t n = begin; n < end; ++n) {
            const TrainingRecord& record = *batch[n];
            const Features f = features_of(record, net.shape().buckets);
            forward(p, net, f, *state);
            const float predicted = sigmoid(state->output);
            const float error = predicted - target_of(record, config_.lambda);
            loss += loss_term(error, config_.loss_power);
            // The derivative of the loss by the raw output, through the sigmoid. A prediction of
            // 0.8 against a target of 0.6 with power 2 gives 2 * 0.2 * 0.8 * 0.2 = 0.064 before
            // scaling.
            const float slope = loss_slope(error, config_.loss_power) * predicted * (1.0f - predicted) * scale;

            const std::size_t w_at = net.out_weights_offset() + std::size_t{2} * h * f.bucket;
            const float* w = &p[w_at];
            float* gw = &g[w_at];
            g[net.out_bias_offset() + f.bucket] += slope;
            for (std::uint32_t i = 0; i < 2 * h; ++i) {
                gw[i] += slope * state->act[i];
                const float x = state->acc[i];
                const bool inside = x > 0.0f && x < 1.0f;
                const float derivative = a == Activation::SquaredClippedRelu ? 2.0f * x : 1.0f;
                // Outside the open range 0 to 1 the activation is flat, so nothing flows back to
                // the transformer. The output weight above still learns from a unit stuck at 1.
                delta[i] = inside ? slope * w[i] * derivative : 0.0f;
            }
            float* gb = &g[net.ft_bias_offset()];
            for (std::uint32_t i = 0; i < h; ++i) {
                // Both perspectives add the same bias, so it collects the gradient of both halves.
                gb[i] += delta[i] + delta[h + i];
            }
            for (const std::uint16_t feature : f.us) {
                float* row = &g[std::size_t{feature} * h];
                for (std::uint32_t i = 0; i < h; ++i) {
                    row[i] += delta[i];
                }
            }
            for (const std::uint16_t feature : f.them) {
                float* row = &g[std::size_t{feature} * h];
                for (std::uint32_t i = 0; i < h; ++i) {
                    row[i] += delta[h + i];
                }
            }
        }
        losses_[t] = loss;
    });

    // Sum the threads' gradients and step, each thread on its own range.
    ++steps_;
    // The rate counts steps from 0, but the corrections below need the count from 1: at 0 they
    // would be zero and divide the moments by zero. At step 1 the first correction is 0.1, which
    // exactly undoes the 0.1 weight given to the first gradient.
    const float rate = rate_at(steps_ - 1);
    const float correction1 = 1.0f - std::pow(ADAM_BETA1, static_cast<float>(steps_));
    const float correction2 = 1.0f - std::pow(ADAM_BETA2, static_cast<float>(steps_));
    const std::vector<float>& params = network_.parameters();
    const std::size_t count = params.size();
    const std::size_t transformer_end = network_.out_weights_offset();
    const std::size_t output_weights_end = network_.out_bias_offset();
    // Each thread owns a separate range of indices and reads that range from the arrays of all
    // threads. No two threads touch the same element, so no lock is needed.
    pool_.run([&](unsigned t) {
        const std::size_t begin = count * t / threads;
        const std::size_t end = count * (t + 1) / threads;
        for (std::size_t i = begin; i < end; ++i) {
            float grad = 0.0f;
            for (unsigned k = 0; k < threads; ++k) {
                grad += gradients_[k][i];
                // Cleared while summing, so the next batch starts from zero without another pass.
                gradients_[k][i] = 0.0f;
            }
            first_moment_[i] = ADAM_BETA1 * first_moment_[i] + (1.0f - ADAM_BETA1) * grad;
            second_moment_[i] = ADAM_BETA2 * second_moment_[i] + (1.0f - ADAM_BETA2) * grad * grad;
            const float m = first_moment_[i] / correction1;
            const float v = second_moment_[i] / correction2;
            // The weight decay is added outside the moments, so Adam's scaling does not affect it.
            float x = params[i] - rate * (m / (std::sqrt(v) + ADAM_EPSILON) + config_.weight_decay * params[i]);
            // The first range holds the transformer's weights and biases, the second the output
            // weights. The output biases stay unbounded.
            if (i < transformer_end) {
                x = std::clamp(x, -TRANSFORMER_CLIP, TRANSFORMER_CLIP);
            } else if (i < output_weights_end) {
                x = std::clamp(x, -OUTPUT_CLIP, OUTPUT_CLIP);
            }
            // set also refreshes the rounded value, so the next forward pass needs no sync().
            network_.set(i, x);
        }
    });
    return std::accumulate(losses_.begin(), losses_.end(), 0.0) / static_cast<double>(batch.size());
}

bool Trainer::train(const Dataset& dataset, std::ostream& progress) {
    using Clock = std::chrono::steady_clock;
    // A data set smaller than the batch becomes a single batch. With no positions the size is 1
    // and there are no batches, which avoids dividing by zero.
    const std::size_t batch_size = std::min(config_.batch_size, std::max<std::size_t>(1, dataset.train.size()));
    // Rounds down: 50000 positions in batches of 16384 make 3, and 848 sit out the epoch. The
    // shuffle changes which ones.
    const std::size_t batches = dataset.train.size() / batch_size;
    total_steps_ = std::max<std::uint64_t>(1, std::uint64_t{batches} * config_.epochs);
    // The limit shortens the rate schedule too, so the cosine still runs down to its final rate.
    // It cannot extend training beyond the epochs.
    if (config_.max_steps != 0) {
        total_steps_ = std::min(total_steps_, config_.max_steps);
    }
    // Pointers are shuffled and the records stay where they are, so the dataset must not change
    // during training.
    std::vector<const TrainingRecord*> order(dataset.train.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = &dataset.train[i];
    }
    std::mt19937_64 rng(config_.seed);
    char line[256];
    const auto validation_loss = [&] {
        return mean_loss(network_, dataset.validation, config_.lambda, config_.loss_power, pool_);
    };
    std::snprintf(line, sizeof line, "train: %zu positions, %zu held out, %zu batches of %zu per epoch\n",
                  dataset.train.size(), dataset.validation.size(), batches, batch_size);
    progress << line;
    std::snprintf(line, sizeof line, "epoch 0: validation loss %.6f\n", validation_loss());
    progress << line << std::flush;

    const auto start = Clock::now();
    auto last_report = start;
    for (std::uint32_t epoch = 1; epoch <= config_.epochs && steps_ < total_steps_; ++epoch) {
        std::shuffle(order.begin(), order.end(), rng);
        double epoch_loss = 0.0;
        std::size_t done = 0;
        const auto epoch_start = Clock::now();
        for (std::size_t b = 0; b < batches && steps_ < total_steps_; ++b) {
            epoch_loss += step({order.data() + b * batch_size, batch_size});
            ++done;
            if (std::chrono::duration<double>(Clock::now() - last_report).count() >= config_.progress_every) {
                last_report = Clock::now();
                const double seconds = std::chrono::duration<double>(Clock::now() - epoch_start).count();
                // The batches are of equal size, so the plain mean of their losses is the mean
                // over positions.
                std::snprintf(line, sizeof line, "epoch %u batch %zu/%zu: loss %.6f, rate %.6f, %.0f positions/s\n",
                              epoch, b + 1, batches, epoch_loss / static_cast<double>(done), rate_at(steps_),
                              static_cast<double>(done * batch_size) / seconds);
                progress << line << std::flush;
            }
        }
        // Taken before validation_loss() runs, so the speed reported covers training alone.
        const double seconds = std::chrono::duration<double>(Clock::now() - epoch_start).count();
        std::snprintf(line, sizeof line, "epoch %u: train loss %.6f, validation loss %.6f, %.1f s (%.0f positions/s)\n",
                      epoch, done == 0 ? 0.0 : epoch_loss / static_cast<double>(done), validation_loss(), seconds,
                      static_cast<double>(done * batch_size) / std::max(seconds, 1e-9));
        progress << line << std::flush;
        if (!config_.out_dir.empty()) {
            std::string error;
            const auto stem = config_.out_dir / ("epoch-" + std::to_string(epoch));
            if (!network_.save(stem.string() + ".ckpt", error)) {
                progress << "train: " << error << '\n';
                return false;
            }
            const std::vector<std::uint8_t> bytes = network_.export_bytes();
            std::FILE* file = std::fopen((stem.string() + ".qnet").c_str(), "wb");
            const bool ok = file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
            // The order matters: the null test guards fclose, and fclose comes before !ok so that
            // the file is closed even after a short write. Its result also catches data that fails
            // to reach the disk on the final flush.
            if (file == nullptr || std::fclose(file) != 0 || !ok) {
                progress << "train: cannot write " << stem.string() << ".qnet\n";
                return false;
            }
        }
    }
    return true;
}

}  // namespace quillmere_train
