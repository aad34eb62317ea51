// quillmere-train: trains the evaluation network on self-play data (see
// trainer.hpp), or checks an exported network against its float original.

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>

#include "arguments.hpp"
#include "network_check.hpp"
#include "trainer.hpp"

namespace {

using quillmere_train::Network;

// The defaults in brackets are typed by hand, while several options fall back on the members of
// NetworkShape and TrainConfig. A default changed there has to be changed here too.
constexpr const char* USAGE =
    "usage: quillmere-train [options] DATA...\n"
    "       quillmere-train --check NET [--checkpoint CKPT] [--validation SHARE] DATA...\n"
    "DATA: data files or folders of them (*.qdat). Options:\n"
    "  --out DIR          each epoch's checkpoint epoch-N.ckpt and network epoch-N.qnet\n"
    "  --export FILE      the final network file\n"
    "  --resume CKPT      start from a checkpoint (its shape) instead of random weights\n"
    "  --hidden H (256) --buckets B (1) --activation screlu|crelu (screlu)\n"
    "  --epochs N (10) --batch N (16384) --steps N (0: no bound) --threads N (1) --seed N (1)\n"
    "  --lr R (0.001) --final-lr-factor F (0.01) --weight-decay W (0) --lambda L (0.75)\n"
    "  --power P (2) --validation SHARE (0.01) --progress SECONDS (10)\n"
    "--check compares the engine's evaluation with the network file and the float evaluation of its\n"
    "checkpoint (NET with the extension .ckpt unless given) on the held-out positions.\n";

// Reports a failure that happens after the command line was accepted. main returns the result, so
// such failures exit with 1, while a bad command line exits with 2.
int fail(const std::string& message) {
    std::cerr << "quillmere-train: " << message << '\n';
    return 1;
}

}  // namespace

// Reads the options, checks them, loads the data, then either compares an exported network with
// its checkpoint or trains and exports one.
int main(int argc, char** argv) {
    quillmere_train::Arguments args(argc, argv, {"help"});
    if (args.flag("help")) {
        std::cout << USAGE;
        return 0;
    }
    const std::string check = args.text("check");
    std::string checkpoint = args.text("checkpoint");
    const double validation = args.real("validation", 0.01);
    const std::string out_dir = args.text("out");
    const std::string export_path = args.text("export");
    const std::string resume = args.text("resume");
    quillmere_train::NetworkShape shape;
    shape.hidden = static_cast<std::uint32_t>(args.count("hidden", shape.hidden));
    shape.buckets = static_cast<std::uint32_t>(args.count("buckets", shape.buckets));
    const std::string activation = args.text("activation", "screlu");
    quillmere_train::TrainConfig config;
    config.epochs = static_cast<std::uint32_t>(args.count("epochs", config.epochs));
    config.batch_size = args.count("batch", config.batch_size);
    config.max_steps = args.count("steps", 0);
    config.threads = static_cast<unsigned>(args.count("threads", 1));
    config.seed = args.count("seed", 1);
    config.learning_rate = static_cast<float>(args.real("lr", config.learning_rate));
    config.final_rate_factor = static_cast<float>(args.real("final-lr-factor", config.final_rate_factor));
    config.weight_decay = static_cast<float>(args.real("weight-decay", config.weight_decay));
    config.lambda = static_cast<float>(args.real("lambda", config.lambda));
    config.loss_power = static_cast<float>(args.real("power", config.loss_power));
    config.progress_every = args.real("progress", config.progress_every);
    config.out_dir = out_dir;

    // Each test below runs only while error is empty, so the first problem found is the one
    // reported.
    std::string error = args.error();
    if (error.empty() && args.words().empty()) {
        error = "no data given";
    }
    if (error.empty() && (activation != "screlu" && activation != "crelu")) {
        error = "--activation must be screlu or crelu";
    }
    // These are the limits QuantisedNetwork::parse accepts. The trainer's fixed arrays also hold
    // at most 2048 hidden units per perspective.
    if (error.empty() && (shape.hidden < 16 || shape.hidden > 2048 || shape.hidden % 16 != 0 || shape.buckets < 1 ||
                          shape.buckets > 8)) {
        error = "--hidden must be a multiple of 16 from 16 to 2048, --buckets 1 to 8";
    }
    // A validation share outside 0 to 1 would put load_dataset's split point outside a file's
    // records.
    if (error.empty() && (config.threads < 1 || config.threads > 256 || config.batch_size < 1 || validation < 0 ||
                          validation > 1)) {
        error = "--threads must be 1 to 256, --batch at least 1, --validation 0 to 1";
    }
    if (!error.empty()) {
        std::cerr << "quillmere-train: " << error << '\n' << USAGE;
        return 2;
    }
    // The name was checked above, so anything other than crelu is screlu here.
    shape.activation = activation == "crelu" ? quillmere_train::Activation::ClippedRelu
                                             : quillmere_train::Activation::SquaredClippedRelu;

    std::vector<std::filesystem::path> data(args.words().begin(), args.words().end());
    quillmere_train::Dataset dataset;
    // The held-out records are the tail of each file, without any randomness. The same data with
    // the same --validation therefore gives a check the positions that training left out.
    if (!quillmere_train::load_dataset(data, check.empty() ? validation : std::max(validation, 1e-9), dataset,
                                       std::cerr, error)) {
        return fail(error);
    }

    if (!check.empty()) {
        if (checkpoint.empty()) {
            // For epoch-3.qnet this is epoch-3.ckpt, the pair that Trainer::train writes for an
            // epoch.
            checkpoint = std::filesystem::path(check).replace_extension(".ckpt").string();
        }
        const std::optional<Network> original = Network::load(checkpoint, error);
        if (!original) {
            return fail(error);
        }
        const auto report = quillmere_train::check_network(check, *original, dataset.validation, error);
        if (!report) {
            return fail(error);
        }
        std::cout << quillmere_train::describe(*report);
        return 0;
    }

    // Empty until one of the two branches fills it, since a resumed network takes its shape from
    // the checkpoint and ignores --hidden, --buckets and --activation. Resuming restores the
    // parameters but not the optimiser: the Trainer below starts with zero moments, and its
    // learning rate schedule starts from the beginning.
    std::optional<Network> network;
    if (!resume.empty()) {
        network = Network::load(resume, error);
        if (!network) {
            return fail(error);
        }
    } else {
        network.emplace(shape);
        // The same seed also drives the shuffling in Trainer::train.
        network->randomise(config.seed);
    }
    if (!out_dir.empty()) {
        std::error_code ec;
        // The error code overload does not throw. If the folder is missing afterwards, the first
        // epoch's write is what reports it.
        std::filesystem::create_directories(out_dir, ec);
    }
    // The trainer keeps a reference and changes this network in place, so the network must outlive
    // it and the export below sees the trained weights.
    quillmere_train::Trainer trainer(*network, config);
    // train has already written its reason to the stream, so nothing is added here.
    if (!trainer.train(dataset, std::cerr)) {
        return 1;
    }
    if (!export_path.empty()) {
        const std::vector<std::uint8_t> bytes = network->export_bytes();
        std::ofstream file(export_path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closing before the test flushes the buffer, so a write that fails only at that point is
        // still noticed.
        file.close();
        if (!file) {
            return fail("cannot write " + export_path);
        }
        // The checkpoint goes beside the network under the name --check looks for by default.
        const auto ckpt = std::filesystem::path(export_path).replace_extension(".ckpt");
        if (!network->save(ckpt, error)) {
            return fail(error);
        }
        std::cerr << "train: wrote " << export_path << " (" << bytes.size() << " bytes) and " << ckpt.string()
                  << '\n';
    }
    return 0;
}
