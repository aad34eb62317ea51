/*
 * Plays games of the engine against itself and writes the quiet positions to shard files.
 * run_datagen starts the worker threads, each with its own DataWriter, random stream and Engine;
 * they share the counters, the stop flag and one error text. A worker calls play_game in a loop,
 * which draws a random opening, asks choose_move for each move and fills in the results once the
 * game is over. Engine searches report through ChoiceReporter, whose promise turns them into a
 * plain blocking call.
 */
#include "datagen.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <future>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

#include "board/game_state.hpp"
#include "data_file.hpp"
#include "engine.hpp"

namespace quillmere_train {

using quillmere_core::board::Color;
using quillmere_core::board::GameState;
using quillmere_core::board::Move;
using quillmere_engine::Engine;
using quillmere_engine::Score;
using quillmere_engine::SearchInfo;
using quillmere_engine::SearchLimits;
using quillmere_engine::SearchResult;

namespace {

// The move a search chose and its score from the side to move's view: the
// score of the last iteration it finished.
struct MoveChoice {
    Move move{0};
    Score score;
};

// Collects one search's result, and ends the search once an iteration has
// spent the soft node budget.
class ChoiceReporter final : public quillmere_engine::SearchReporter {
public:
    // The promise is held by reference, so it has to outlive the search; choose_move keeps it on
    // its stack while it waits for the future.
    ChoiceReporter(Engine& engine, std::uint64_t soft_nodes, std::promise<std::optional<MoveChoice>>& done)
        : engine_(engine), soft_nodes_(soft_nodes), done_(done) {}

    void receive_search_info(SearchInfo info) override {
        // Stored before the budget test, so that the report which triggers the stop is itself the
        // one search_complete falls back on.
        last_ = info;
        // The stopped_ test keeps later reports from aborting a second time.
        if (soft_nodes_ != 0 && info.nodes >= soft_nodes_ && !stopped_) {
            stopped_ = true;
            engine_.abort_search();
        }
    }

    void search_complete(SearchResult result) override {
        // Without a best move the caller gets nullopt, and play_game then gives up the whole game.
        if (!result.best_move) {
            done_.set_value(std::nullopt);
            return;
        }
        // An iteration cut short by the stop has no exact score of its own.
        const bool use_last = stopped_ && last_ && last_->depth > 0;
        done_.set_value(MoveChoice{result.best_move.move(), use_last ? last_->score : result.info.score});
    }

private:
    Engine& engine_;
    std::uint64_t soft_nodes_;
    std::promise<std::optional<MoveChoice>>& done_;
    std::optional<SearchInfo> last_;
    bool stopped_ = false;
};

std::optional<MoveChoice> choose_move(Engine& engine, const Board& board, const DatagenConfig& config) {
    SearchLimits limits;
    if (config.depth > 0) {
        limits.max_depth = config.depth;
    }
    // The hard limit bounds an iteration that runs on long after the soft budget: 5000 soft nodes
    // allow 40000 at most. The soft budget itself is enforced by ChoiceReporter.
    limits.max_nodes = config.soft_nodes != 0 ? config.soft_nodes * DatagenConfig::HARD_NODES_FACTOR
                                              : SearchLimits::NO_NODE_LIMIT;
    if (limits.unlimited()) {
        limits.max_depth = 8;  // some bound, so that the search ends by itself
    }
    std::promise<std::optional<MoveChoice>> done;
    auto future = done.get_future();
    engine.start_search(board, limits, std::make_unique<ChoiceReporter>(engine, config.soft_nodes, done));
    return future.get();
}

// The score from White's view, mates as +-infinity-like large values.
std::int32_t white_view(Score score, Color to_move) {
    // A mate becomes one million either way, so it passes any win_score below that. With Black to
    // move, a mate for the mover comes out as -1000000.
    const std::int32_t v = score.is_mate() ? (score.raw() > 0 ? 1'000'000 : -1'000'000) : score.raw();
    return to_move == Color::White ? v : -v;
}

// n must not be 0. The modulo favours small results only by a trace, as n is tiny beside 2^64.
std::uint64_t below(Rng& rng, std::uint64_t n) { return rng.next_u64() % n; }

// The start position and its random plies; none when the plies end the game.
std::optional<Board> random_opening(Rng& rng, const DatagenConfig& config) {
    // Dividing by 2^32 gives a value from 0 up to but not including 1, so a share of 0 never picks
    // Chess960 and a share of 1 always does.
    const double draw = static_cast<double>(rng.next_u32()) / 4294967296.0;
    Board board = draw < config.chess960 ? chess960_start(static_cast<unsigned>(below(rng, 960)))
                                         : Board::starting_position();
    // The extra ply, added half of the time, lets either colour be the first to move after the
    // opening.
    const std::uint64_t plies = config.random_plies + below(rng, 2);
    for (std::uint64_t i = 0; i < plies; ++i) {
        const auto moves = board.legal_moves();
        // Tested before the draw, since below() cannot pick from an empty list.
        if (moves.size() == 0) {
            return std::nullopt;
        }
        board.push_move_unchecked(moves[below(rng, moves.size())]);
    }
    // The loop looks at the position only before each move, so the position after the last ply is
    // checked here.
    if (!board.state().is_in_progress() || board.legal_moves().size() == 0) {
        return std::nullopt;
    }
    return board;
}

}  // namespace

Rng shard_rng(std::uint64_t seed, std::uint64_t shard) {
    std::array<std::uint8_t, 32> key{};
    // The seed fills the first 8 key bytes, low byte first; the shard number goes in separately as
    // the generator's second argument.
    for (unsigned i = 0; i < 8; ++i) {
        key[i] = static_cast<std::uint8_t>(seed >> (8 * i));
    }
    key[8] = 'Q';  // the rest of the key names the stream's use
    key[9] = 'D';
    return Rng(key, shard);
}

// Reads n as mixed digits, 4 * 4 * 6 * 10 = 960, so n must be below 960 or the knight table is
// overrun. For 518: 518 % 4 = 2 puts a bishop on f, 129 % 4 = 1 one on c, 32 % 6 = 2 the queen on
// the third empty square, d, and the last digit 5 picks the pair {1, 3}, knights on b and g. Rook,
// king and rook fill a, e and h.
Board chess960_start(unsigned n) {
    std::string rank(8, ' ');
    const auto place_nth_empty = [&](unsigned k, char piece) {
        for (char& c : rank) {
            // k counts down on empty squares only, because the second test is skipped when the
            // square is taken.
            if (c == ' ' && k-- == 0) {
                c = piece;
                return;
            }
        }
    };
    rank[2 * (n % 4) + 1] = 'B';
    n /= 4;
    rank[2 * (n % 4)] = 'B';
    n /= 4;
    place_nth_empty(n % 6, 'Q');
    n /= 6;
    // The knights' pair of the five squares left, numbered 0..9.
    static constexpr unsigned KNIGHTS[10][2] = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 2},
                                                {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};
    place_nth_empty(KNIGHTS[n][1], 'N');  // the later one first, so the earlier index still holds
    place_nth_empty(KNIGHTS[n][0], 'N');
    // Three squares are left, and filling them in this order puts the king between the rooks, as
    // Chess960 requires.
    place_nth_empty(0, 'R');
    place_nth_empty(0, 'K');
    place_nth_empty(0, 'R');
    // Castling rights are written as the rooks' file letters, capitals for White: the standard
    // position gives "AHah". This names the rooks whatever files they stand on.
    std::string files;
    for (unsigned f = 0; f < 8; ++f) {
        if (rank[f] == 'R') {
            files += static_cast<char>('A' + f);
        }
    }
    std::string lower = rank;
    for (char& c : lower) {
        c = static_cast<char>(c - 'A' + 'a');
    }
    std::string black_files = files;
    for (char& c : black_files) {
        c = static_cast<char>(c - 'A' + 'a');
    }
    const std::string fen = lower + "/pppppppp/8/8/8/8/PPPPPPPP/" + rank + " w " + files + black_files + " - 0 1";
    auto board = Board::try_parse_fen(fen, true);
    return std::move(board).value();
}

// Runs one game to a natural end, an adjudication or the ply limit. An empty result covers a
// failed opening, a raised stop and a search without a move alike, so the caller has to look at
// the stop flag to tell them apart.
std::optional<PlayedGame> play_game(Engine& engine, Rng& rng, const DatagenConfig& config,
                                    const std::atomic<bool>& stop) {
    std::optional<Board> opening = random_opening(rng, config);
    if (!opening) {
        return std::nullopt;
    }
    Board board = std::move(*opening);
    // Called before the first search, so that the game starts without what the engine kept from
    // the one before.
    engine.new_game();
    const Adjudication& adj = config.adjudication;
    PlayedGame game;
    // Runs parallel to game.records, one entry per kept position, and is needed at the end to turn
    // the result to the mover's side.
    std::vector<bool> black_to_move;
    std::uint32_t winning_for_white = 0;
    std::uint32_t winning_for_black = 0;
    std::uint32_t drawish = 0;
    std::optional<Outcome> white_result;
    // ply counts from the end of the random opening. The board's own result is tested before the
    // ply limit, so a mate on the last allowed ply still counts as a win.
    for (std::uint32_t ply = 0; !white_result; ++ply) {
        if (stop.load(std::memory_order_relaxed)) {
            return std::nullopt;
        }
        const GameState state = board.state();
        if (const auto* win = std::get_if<GameState::Win>(&state.value)) {
            white_result = win->winner == Color::White ? Outcome::Win : Outcome::Loss;
            break;
        }
        if (!state.is_in_progress()) {
            white_result = Outcome::Draw;
            break;
        }
        if (ply >= adj.max_plies) {
            white_result = Outcome::Draw;
            break;
        }
        const auto meta = board.legal_moves_and_meta();
        if (meta.moves.size() == 0) {
            // state() has named every end already; kept as a guard.
            white_result = meta.meta.checkers != 0 ? (board.to_move == Color::White ? Outcome::Loss : Outcome::Win)
                                                   : Outcome::Draw;
            break;
        }
        const std::optional<MoveChoice> choice = choose_move(engine, board, config);
        if (!choice) {
            return std::nullopt;
        }
        // Only the first search judges the opening; a lopsided score later on is part of the game.
        if (ply == 0 && (choice->score.is_mate() || std::abs(choice->score.raw()) > config.opening_bound)) {
            return std::nullopt;
        }
        const Move move = choice->move;
        if (meta.meta.checkers == 0 && !move.is_capture() && !move.is_promotion() && !choice->score.is_mate()) {
            // The draw is a placeholder, overwritten once the result is known.
            game.records.push_back(TrainingRecord::of(board, choice->score.raw(), Outcome::Draw));
            black_to_move.push_back(board.to_move == Color::Black);
        }

        // Successive searches score for opposite sides. Turning them all to White's view lets both
        // players' scores feed the same streaks.
        const std::int32_t white_score = white_view(choice->score, board.to_move);
        // Each counter is a streak that one score outside the bound resets. With the defaults,
        // White-view scores of 2100, 2050, 1900 and 2200 take this one through 1, 2, 0 and 1, so
        // the game goes on; four in a row at 2000 or more end it.
        winning_for_white = white_score >= adj.win_score ? winning_for_white + 1 : 0;
        winning_for_black = white_score <= -adj.win_score ? winning_for_black + 1 : 0;
        // Before draw_from_ply the streak stays at 0, so even openings are not called drawn.
        drawish = ply >= adj.draw_from_ply && std::abs(white_score) <= adj.draw_score ? drawish + 1 : 0;
        if (winning_for_white >= adj.win_plies) {
            white_result = Outcome::Win;
        } else if (winning_for_black >= adj.win_plies) {
            white_result = Outcome::Loss;
        } else if (drawish >= adj.draw_plies) {
            white_result = Outcome::Draw;
        }
        // The move comes from a search of this very board, which is why the unchecked push will
        // do. After an adjudication it is still made, but the loop then ends.
        board.push_move_unchecked(move);
    }
    game.white_result = *white_result;
    // Records hold the result for the side to move: in a game White won, positions with Black to
    // move get the flipped result.
    for (std::size_t i = 0; i < game.records.size(); ++i) {
        const Outcome o = black_to_move[i] ? flipped(game.white_result) : game.white_result;
        game.records[i].result = static_cast<std::uint8_t>(o);
    }
    return game;
}

std::uint64_t next_shard_number(const std::filesystem::path& out_dir) {
    std::uint64_t next = 0;
    std::error_code ec;
    // A folder that cannot be listed gives an empty range here, and so the number 0.
    for (const auto& entry : std::filesystem::directory_iterator(out_dir, ec)) {
        const std::string name = entry.path().filename().string();
        unsigned long long n = 0;
        char tail = 0;
        // Reading the final letter as a second field proves that the text before it matched too,
        // and the extension test turns away names such as "shard-3.qdat.tmp". A file
        // "shard-00007.qdat" makes the next number 8.
        if (std::sscanf(name.c_str(), "shard-%llu.qda%c", &n, &tail) == 2 && tail == 't' &&
            entry.path().extension() == DATA_EXTENSION) {
            next = std::max<std::uint64_t>(next, n + 1);
        }
    }
    return next;
}

std::filesystem::path shard_path(const std::filesystem::path& out_dir, std::uint64_t shard) {
    char name[32];
    // Zero padding makes the name order of data_files the numeric order up to shard 99999.
    std::snprintf(name, sizeof name, "shard-%05llu.qdat", static_cast<unsigned long long>(shard));
    return out_dir / name;
}

bool run_datagen(const DatagenConfig& config, std::atomic<bool>& stop, DatagenCounters& counters,
                 std::ostream& progress, double progress_every) {
    std::error_code ec;
    std::filesystem::create_directories(config.out_dir, ec);
    // Taken once before any thread starts, so the workers' numbers, first_shard + t, cannot
    // collide with each other.
    const std::uint64_t first_shard = next_shard_number(config.out_dir);
    std::mutex error_mutex;
    std::string error;
    // Looked at between games only, so a run can pass its budget by the games still being played
    // when it is reached.
    const auto budget_spent = [&] {
        return (config.positions != 0 && counters.positions.load() >= config.positions) ||
               (config.games != 0 && counters.games.load() >= config.games);
    };

    std::vector<std::thread> threads;
    std::atomic<unsigned> running{config.threads};
    for (unsigned t = 0; t < config.threads; ++t) {
        threads.emplace_back([&, t] {
            const std::uint64_t shard = first_shard + t;
            DataWriter writer(shard_path(config.out_dir, shard));
            Rng rng = shard_rng(config.seed, shard);
            Engine engine;
            (void)engine.set_tt_size(config.hash_megabytes);
            if (config.configure_engine) {
                config.configure_engine(engine);
            }
            while (writer.ok() && !stop.load() && !budget_spent()) {
                const std::optional<PlayedGame> game = play_game(engine, rng, config, stop);
                if (!game) {
                    // play_game also returns nothing when it is stopped, and such a game must not
                    // count as a dropped opening.
                    if (!stop.load()) {
                        counters.dropped_openings.fetch_add(1);
                    }
                    continue;
                }
                if (!writer.write(game->records)) {
                    break;
                }
                // Counted only after the write went through, so the totals leave out a game whose
                // write failed.
                counters.games.fetch_add(1);
                counters.positions.fetch_add(game->records.size());
                (game->white_result == Outcome::Win    ? counters.white_wins
                 : game->white_result == Outcome::Loss ? counters.black_wins
                                                       : counters.draws)
                    .fetch_add(1);
            }
            // One failed shard ends the whole run: raising stop makes the other workers quit. If
            // several fail, the last message stays.
            if (!writer.ok()) {
                std::lock_guard lock(error_mutex);
                error = writer.error();
                stop.store(true);
            }
            running.fetch_sub(1);
        });
    }

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto last_report = start;
    const auto report = [&] {
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const std::uint64_t games = counters.games.load();
        const std::uint64_t positions = counters.positions.load();
        // The guard avoids dividing by zero in reports made before the first game is finished.
        const auto share = [&](std::uint64_t n) { return games == 0 ? 0.0 : 100.0 * static_cast<double>(n) / games; };
        char line[256];
        std::snprintf(line, sizeof line,
                      "datagen %.0fs: %llu games, %llu positions (%.0f/s, %.1f per game), "
                      "white %.1f%% draw %.1f%% black %.1f%%, %llu openings dropped\n",
                      seconds, static_cast<unsigned long long>(games), static_cast<unsigned long long>(positions),
                      seconds > 0 ? static_cast<double>(positions) / seconds : 0.0,
                      games == 0 ? 0.0 : static_cast<double>(positions) / games, share(counters.white_wins.load()),
                      share(counters.draws.load()), share(counters.black_wins.load()),
                      static_cast<unsigned long long>(counters.dropped_openings.load()));
        progress << line << std::flush;
    };
    progress << "datagen: shards " << first_shard << " to " << first_shard + config.threads - 1 << " in "
             << config.out_dir.string() << '\n'
             << std::flush;
    // The short sleep lets the end of the run be noticed within about 50 ms, however long the time
    // between reports is.
    while (running.load() > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (std::chrono::duration<double>(Clock::now() - last_report).count() >= progress_every) {
            last_report = Clock::now();
            report();
        }
    }
    // Joining comes before error is read below; it makes the workers' writes visible, so no lock
    // is needed there.
    for (std::thread& thread : threads) {
        thread.join();
    }
    report();
    if (!error.empty()) {
        progress << "datagen: " << error << '\n' << std::flush;
        return false;
    }
    return true;
}

}  // namespace quillmere_train
