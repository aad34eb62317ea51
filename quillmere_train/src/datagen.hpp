#pragma once

// Self-play games for training data. Each thread plays one game at a time
// with an engine of its own (one search thread, a small table cleared for
// every game) and writes the positions of each finished game to its own
// shard, so that a stopped run keeps every finished game and a new run
// starts new shards beside the old ones.
//
// A game starts from the standard position (or, for a share of them, a
// random Chess960 one) with a few random legal plies; an opening whose
// first search scores beyond a bound is dropped. Then every move is a
// search with a small budget. A position is kept with its search score
// unless the side to move is in check, the search's move is a capture or a
// promotion, or the score is a mate; the game's result is filled in at the
// end. Long won or drawn games are adjudicated.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <vector>

#include "training_record.hpp"
#include "util/chacha.hpp"

namespace quillmere_engine {
class Engine;
}

namespace quillmere_train {

struct Adjudication {
    // A side scored at least this (centipawns, or a mate) for this many
    // plies in a row by both sides' searches: it wins.
    std::int32_t win_score = 2000;
    std::uint32_t win_plies = 4;
    // From this ply on, scores within this bound for this many plies in a
    // row: a draw.
    std::uint32_t draw_from_ply = 80;
    std::int32_t draw_score = 10;
    std::uint32_t draw_plies = 10;
    // A game this long is a draw.
    std::uint32_t max_plies = 400;
};

struct DatagenConfig {
    std::filesystem::path out_dir;
    // Stop once this many positions (0: no bound) or games (0: no bound)
    // have been written.
    std::uint64_t positions = 0;
    std::uint64_t games = 0;
    unsigned threads = 1;
    std::uint64_t seed = 1;
    // The budget of each move: iterations continue until one ends with at
    // least `soft_nodes` nodes (0: no such bound) or reaches `depth` (0: no
    // such bound); a hard limit of HARD_NODES_FACTOR times the soft one
    // bounds the rest.
    std::uint64_t soft_nodes = 5000;
    std::int16_t depth = 0;
    // Random plies at the start: this many or one more.
    std::uint32_t random_plies = 8;
    // An opening whose first search scores beyond this is dropped.
    std::int32_t opening_bound = 400;
    // The share of games from a random Chess960 start position.
    double chess960 = 0.0;
    std::size_t hash_megabytes = 8;
    Adjudication adjudication{};
    // Called on each thread's engine once before its first game (the
    // evaluation to play with, say).
    std::function<void(quillmere_engine::Engine&)> configure_engine{};

    static constexpr std::uint64_t HARD_NODES_FACTOR = 8;
};

// Totals of a run so far, updated as games finish.
struct DatagenCounters {
    std::atomic<std::uint64_t> games{0};
    std::atomic<std::uint64_t> positions{0};
    std::atomic<std::uint64_t> white_wins{0};
    std::atomic<std::uint64_t> draws{0};
    std::atomic<std::uint64_t> black_wins{0};
    std::atomic<std::uint64_t> dropped_openings{0};
};

using Rng = quillmere_core::util::ChaChaRng<8>;

// The random stream of one shard: the run's seed and the shard's number
// pick it, so that no two shards play the same games.
[[nodiscard]] Rng shard_rng(std::uint64_t seed, std::uint64_t shard);

// The Chess960 start position of Scharnagl number n (0..959; 518 is the
// standard one), with White's and Black's castling rights.
[[nodiscard]] Board chess960_start(unsigned n);

// One finished game: its kept positions (with the result filled in) and
// the result for White.
struct PlayedGame {
    std::vector<TrainingRecord> records;
    Outcome white_result = Outcome::Draw;
};

// Plays one game on `engine`; none when the opening was dropped or `stop`
// was raised during the game.
[[nodiscard]] std::optional<PlayedGame> play_game(quillmere_engine::Engine& engine, Rng& rng,
                                                  const DatagenConfig& config, const std::atomic<bool>& stop);

// The number the next shard in the folder gets: one more than the largest
// "shard-N.qdat" there, 0 in a new folder.
[[nodiscard]] std::uint64_t next_shard_number(const std::filesystem::path& out_dir);
[[nodiscard]] std::filesystem::path shard_path(const std::filesystem::path& out_dir, std::uint64_t shard);

// Plays games on `config.threads` threads into new shards of the output
// folder until a budget is spent or `stop` is raised, printing progress to
// `progress` every `progress_every` seconds. Returns false (with the
// message on `progress`) when a shard could not be written.
bool run_datagen(const DatagenConfig& config, std::atomic<bool>& stop, DatagenCounters& counters,
                 std::ostream& progress, double progress_every = 10.0);

}  // namespace quillmere_train
