// quillmere-datagen: self-play training data (see datagen.hpp).

#include <atomic>
#include <csignal>
#include <iostream>

#include "arguments.hpp"
#include "datagen.hpp"
#include "engine.hpp"
#include "nnue/network.hpp"

namespace {

// A global, because a signal handler gets no argument through which to reach the run's state.
std::atomic<bool> g_stop{false};

// Does nothing but set the flag. play_game reads it before each move, so a game in progress is
// dropped, and the games already written stay in their shards.
extern "C" void on_signal(int) { g_stop.store(true); }

constexpr const char* USAGE =
    "usage: quillmere-datagen --out DIR [--positions N] [--games N] [--threads N] [--seed N]\n"
    "         [--nodes N] [--depth N] [--random-plies N] [--opening-bound CP] [--chess960 SHARE]\n"
    "         [--hash MB] [--win-score CP] [--win-plies N] [--draw-from-ply N] [--draw-score CP]\n"
    "         [--draw-plies N] [--max-plies N] [--network FILE|embedded] [--progress SECONDS]\n"
    "Plays until the positions or games are written (or SIGINT/SIGTERM), each thread into a new\n"
    "shard DIR/shard-N.qdat; finished games are kept. --network plays with that network (or the\n"
    "built-in one) instead of the hand-written evaluation.\n";

}  // namespace

int main(int argc, char** argv) {
    quillmere_train::Arguments args(argc, argv, {"help"});
    if (args.flag("help")) {
        std::cout << USAGE;
        return 0;
    }
    quillmere_train::DatagenConfig config;
    config.out_dir = args.text("out");
    config.positions = args.count("positions", 0);
    config.games = args.count("games", 0);
    config.threads = static_cast<unsigned>(args.count("threads", 1));
    config.seed = args.count("seed", 1);
    // Options left out fall back to the values already in config, so those defaults are kept in
    // one place, the struct.
    config.soft_nodes = args.count("nodes", config.soft_nodes);
    config.depth = static_cast<std::int16_t>(args.count("depth", 0));
    config.random_plies = static_cast<std::uint32_t>(args.count("random-plies", config.random_plies));
    config.opening_bound = static_cast<std::int32_t>(args.integer("opening-bound", config.opening_bound));
    config.chess960 = args.real("chess960", 0.0);
    config.hash_megabytes = args.count("hash", config.hash_megabytes);
    auto& adj = config.adjudication;
    adj.win_score = static_cast<std::int32_t>(args.integer("win-score", adj.win_score));
    adj.win_plies = static_cast<std::uint32_t>(args.count("win-plies", adj.win_plies));
    adj.draw_from_ply = static_cast<std::uint32_t>(args.count("draw-from-ply", adj.draw_from_ply));
    adj.draw_score = static_cast<std::int32_t>(args.integer("draw-score", adj.draw_score));
    adj.draw_plies = static_cast<std::uint32_t>(args.count("draw-plies", adj.draw_plies));
    adj.max_plies = static_cast<std::uint32_t>(args.count("max-plies", adj.max_plies));
    const std::string network = args.text("network");
    const double progress_every = args.real("progress", 10.0);
    // The first message wins: each check below runs only while error is still empty.
    std::string error = args.error();
    if (error.empty() && config.out_dir.empty()) {
        error = "--out is required";
    }
    if (error.empty() && (config.threads < 1 || config.threads > 256)) {
        error = "--threads must be 1 to 256";
    }
    if (error.empty() && (config.hash_megabytes < 1 || config.depth < 0)) {
        error = "--hash must be at least 1 and --depth not negative";
    }
    if (!error.empty() || !args.words().empty()) {
        std::cerr << "quillmere-datagen: " << (error.empty() ? "unexpected " + args.words()[0] : error) << '\n'
                  << USAGE;
        return 2;
    }
    if (!network.empty()) {
        std::optional<std::string> path;
        if (network != "embedded") {
            // Read here just to test it, so that a bad file ends the program with a message before
            // any thread or shard exists. The contents are not passed on; each engine loads the
            // file itself.
            const auto read = quillmere_engine::nnue::read_network_file(network);
            if (!read) {
                std::cerr << "quillmere-datagen: " << read.error() << '\n';
                return 2;
            }
            path = network;
        }
        // The path is captured by value, and every worker calls this on its own engine before its
        // first game. An empty path means the built-in network, where only the switch is needed.
        config.configure_engine = [path](quillmere_engine::Engine& engine) {
            if (path) {
                (void)engine.load_network(path);
            }
            engine.set_use_network(true);
        };
    }
    // Installed only now, so a signal during the argument checks or the network test still has its
    // default effect.
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    quillmere_train::DatagenCounters counters;
    // Progress goes to stderr. The exit status is 0 for a run that spent its budget or was stopped
    // by a signal, 1 when a shard could not be written, and 2 above for bad arguments or a bad
    // network file.
    return quillmere_train::run_datagen(config, g_stop, counters, std::cerr, progress_every) ? 0 : 1;
}
