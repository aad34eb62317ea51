// Drives the real binary with thousands of random but well-formed command
// sequences, each against a fresh engine process, several engines at a
// time, and checks everything it prints against a model of the engine:
//
// - The command loop handles the commands in the order they came (only
//   `stop` and `quit` act at once), so its own lines and its messages on
//   standard error follow the commands: the answers to isready, d, ttentry,
//   getpv, go perft and the console commands, the refusals of positions,
//   options and go values, and the "bestmove 0000" of a go on a refused
//   position.
// - The searches run one at a time in the order of their gos, and their
//   info and bestmove lines come between the loop's lines wherever they
//   happen to be written. Every search prints one bestmove, also when quit
//   or the end of input comes during it; the engine then exits with 0.
// - Each search's lines fit its go and the options of the moment: legal
//   lines from the root moves it searches (searchmoves), no iteration
//   beyond its depth, the MultiPV lines of each iteration best first with
//   moves of their own, a final line whose PV starts with the bestmove,
//   a ponder move only with Ponder on. A root without moves gets no line
//   and "bestmove 0000".
// - A search with no limit of its own, and a pondering one before
//   ponderhit, prints its bestmove only after the command that ends it has
//   been sent (a `go mate N` alone may end on proving that mate).
//
// What timing decides is left open: how deep a timed search gets, which
// move it plays, when a limited search ends, which commands it overlaps.
//
// Every sequence has a seed of its own and is printed in full when it
// fails. QUILLMERE_STRESS_SEED=S QUILLMERE_STRESS_COUNT=1 runs the sequence
// of seed S alone; QUILLMERE_STRESS_SECONDS bounds the run.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <deque>
#include <functional>
#include <iostream>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "board/board.hpp"
#include "engine_process.hpp"
#include "perft.hpp"
#include "test_support.hpp"

namespace {

using quillmere_core::board::Board;
using quillmere_test::EngineProcess;
using quillmere_test::TestRng;
using quillmere_test::is_digits;
using quillmere_test::is_move;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How many sequences run, for how long at most, and the bounds beyond which
// a missing answer counts as a hang. Sanitizer builds run the engine several
// times slower: fewer sequences, wider bounds.
struct Settings {
    std::uint64_t seed;
    unsigned count;
    std::chrono::seconds budget;
    milliseconds answer_bound;  // isready to readyok, a wait for the bestmoves
    milliseconds run_bound;     // one whole sequence, start to exit
};

std::uint64_t env_number(const char* name, std::uint64_t fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::strtoull(text, nullptr, 10) : fallback;
}

Settings settings() {
    constexpr bool slow = quillmere_test::SLOW_BUILD;
    return Settings{
        env_number("QUILLMERE_STRESS_SEED", std::random_device{}()),
        static_cast<unsigned>(env_number("QUILLMERE_STRESS_COUNT", slow ? 1200 : 2500)),
        std::chrono::seconds(env_number("QUILLMERE_STRESS_SECONDS", slow ? 150 : 75)),
        milliseconds(slow ? 30'000 : 5'000),
        milliseconds(slow ? 120'000 : 30'000),
    };
}

constexpr unsigned WORKERS = 4;
constexpr std::size_t MAX_FAILURES = 3;

// One step of a sequence: a line for the engine, a pause, a wait until every
// go sent so far has been answered with a bestmove, or the end of input.
struct Step {
    enum class Kind { Send, Pause, AwaitSearches, CloseInput };
    Kind kind;
    std::string line = {};
    unsigned ms = 0;
    bool answered = false;  // a go that gets a bestmove (all but a perft)
};

std::string to_string(const Step& step) {
    switch (step.kind) {
        case Step::Kind::Send: return step.line;
        case Step::Kind::Pause: return "  (pause " + std::to_string(step.ms) + " ms)";
        case Step::Kind::AwaitSearches: return "  (wait for every bestmove)";
        case Step::Kind::CloseInput: return "  (end of input)";
    }
    return "";
}

// Beyond the benchmark positions: no legal move, the fifty-move rule at the
// root or one move away, mates, stalemates and promotions a few moves away,
// castling and en passant, and set-ups the reader accepts though no game
// reaches them.
constexpr std::string_view SPECIAL_FENS[] = {
    "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",
    "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",
    "k7/8/2K5/8/8/8/8/1Q6 w - - 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1",
    "8/P6k/8/8/8/8/6Kp/8 w - - 0 1",
    "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "8/8/4k3/8/8/3QK3/8/8 w - - 100 90",
    "8/8/4k3/8/8/3QK3/8/8 b - - 99 90",
    "7k/8/6K1/8/8/8/8/R7 w - - 99 120",
    "8/8/8/4k3/8/8/8/4K3 b - - 0 1",
    "4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1",
    "4k3/8/8/8/8/8/8/4K3 w - e6 0 1",
};

// Six words each, so the command parses, but the reader refuses them.
constexpr std::string_view BAD_FENS[] = {
    "8/8/8/8/8/8/8/8 w - - 0 1",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w KQkq - 0 1",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1",
    "4k3/8/8/8/8/8/8/4K3 w - e9 0 1",
    "4k3/8/8/8/8/8/8/4K3 w - - -1 1",
};

std::vector<std::string> words_of(std::string_view text) {
    std::vector<std::string> words;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        if (end > start) {
            words.emplace_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return words;
}

std::vector<std::string> lines_of(std::string_view text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string move_text(quillmere_core::board::Move move) { return quillmere_core::board::to_string(move.to_uci()); }

std::vector<std::string> legal_move_texts(const Board& board) {
    std::vector<std::string> texts;
    for (const auto move : board.legal_moves()) {
        texts.push_back(move_text(move));
    }
    return texts;
}

bool contains(const std::vector<std::string>& texts, std::string_view text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// ---------------------------------------------------------------- go lines

// What a go line asks for, read as the engine reads it. The generated gos
// name each parameter at most once and hold no other words, so each value
// is the word after its keyword, unless that is a keyword itself or the
// line ends. One that does not read is reported: a time as read as 0, a
// count as 1, a move count ignored (it still makes a clock search).
struct GoModel {
    std::vector<std::string> unreadable;  // the messages, in the line's order
    std::optional<unsigned long> depth;
    std::optional<unsigned long> mate;
    std::optional<unsigned long> perft;
    std::vector<std::string> searchmoves;
    bool nodes = false;
    bool timed = false;  // a move time, a clock item or a move count
    bool infinite = false;
    bool ponder = false;

    // Neither a clock nor a depth or node limit ends it: only the commands
    // that stop searches do, or the mate it looks for.
    [[nodiscard]] bool unlimited() const { return (infinite || !timed) && !depth && !nodes; }
};

GoModel read_go(const std::vector<std::string>& words) {
    static constexpr std::string_view KEYWORDS[] = {"searchmoves", "ponder", "wtime", "btime", "winc",
                                                    "binc", "movestogo", "depth", "nodes", "mate",
                                                    "movetime", "infinite", "perft"};
    const auto is_keyword = [](std::string_view word) {
        return std::find(std::begin(KEYWORDS), std::end(KEYWORDS), word) != std::end(KEYWORDS);
    };
    const auto is_time = [](std::string_view w) {
        return w == "wtime" || w == "btime" || w == "winc" || w == "binc" || w == "movetime";
    };
    GoModel go;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string& keyword = words[i];
        if (keyword == "searchmoves") {
            while (i + 1 < words.size() && is_move(words[i + 1])) {
                go.searchmoves.push_back(words[++i]);
            }
            continue;
        }
        go.ponder = go.ponder || keyword == "ponder";
        go.infinite = go.infinite || keyword == "infinite";
        if (!is_keyword(keyword) || keyword == "ponder" || keyword == "infinite") {
            continue;
        }
        const bool given = i + 1 < words.size() && !is_keyword(words[i + 1]);
        const std::string value = given ? words[++i] : "";
        // The generated numbers are small, well inside every width. A time
        // may have a sign, but a negative one does not read.
        const bool signed_digits = value.starts_with('-') || value.starts_with('+');
        const bool negative = value.starts_with('-') && value.find_first_not_of("-0") != std::string::npos;
        const bool reads = value.size() < 10 &&
                           is_digits(is_time(keyword) && signed_digits ? value.substr(1) : value) && !negative;
        if (!reads) {
            go.unreadable.push_back("Could not read go value: " + keyword +
                                    (given ? " " + value : " without a value") +
                                    (keyword == "movestogo" ? " (ignored)"
                                                            : is_time(keyword) ? " (read as 0)" : " (read as 1)"));
        }
        const unsigned long count = reads && !is_time(keyword) ? std::stoul(value) : 1;
        if (keyword == "depth") {
            go.depth = count;
        } else if (keyword == "nodes") {
            go.nodes = true;
        } else if (keyword == "mate") {
            go.mate = count;
        } else if (keyword == "perft") {
            go.perft = count;
        } else {
            go.timed = true;
        }
    }
    return go;
}

// The root moves a search covers: the legal ones among the search moves,
// or every legal move when none of them is.
std::vector<std::string> root_moves(const Board& board, const std::vector<std::string>& searchmoves) {
    std::vector<std::string> roots;
    for (const auto& text : searchmoves) {
        const auto parsed = quillmere_core::board::parse_uci_move(text);
        if (!parsed) {
            continue;
        }
        if (const auto move = board.get_move(parsed->from, parsed->to, parsed->promotion)) {
            if (!contains(roots, move_text(move.move()))) {
                roots.push_back(move_text(move.move()));
            }
        }
    }
    return roots.empty() ? legal_move_texts(board) : roots;
}

// ---------------------------------------------------------------- sequences

// Writes a random sequence. Every search it starts is short, or is followed
// within a few commands (and a few hundred milliseconds) by a command that
// ends it.
class Generator {
public:
    explicit Generator(std::uint64_t seed) : rng_(seed) {}

    std::vector<Step> sequence() {
        const unsigned length = chance(5) ? between(100, 200) : between(3, 40);
        for (unsigned n = 0; n < length; ++n) {
            pause();
            const bool due = stop_in_ == 0u;
            if (stop_in_ && !due) {
                --*stop_in_;
            }
            if (!(due ? stopper() : command())) {
                return std::move(steps_);
            }
        }
        finish();
        return std::move(steps_);
    }

private:
    // Which searches a command ends: `stop`, quit and the end of input end
    // every one at once; `ucinewgame` and `bench` every one, in their turn
    // (after the commands before them); the commands that need the tables
    // those that only they or `stop` could end, and wait for the others;
    // `ponderhit` lets a pondering search with limits end by them.
    enum class Ends { Every, EveryInTurn, Unlimited, Pondering };

    bool chance(unsigned percent) { return rng_.below(100) < percent; }
    unsigned between(unsigned low, unsigned high) { return low + rng_.below(high - low + 1); }
    std::string number(unsigned low, unsigned high) { return std::to_string(between(low, high)); }
    template <typename T, std::size_t N>
    const T& pick(const T (&items)[N]) {
        return items[rng_.below(N)];
    }

    void send(std::string line) { steps_.push_back({Step::Kind::Send, std::move(line)}); }

    void pause() {
        const unsigned roll = rng_.below(100);
        if (roll >= 65) {
            steps_.push_back({Step::Kind::Pause, "", roll < 90 ? between(1, 5) : between(6, 50)});
        }
    }

    [[nodiscard]] bool waiting() const { return unlimited_ || pondering_ || long_; }

    void ended(Ends what) {
        // A command in its turn comes after one that waits for the long
        // search, if any: then only `stop` ends that search.
        const bool blocked = long_ && (blocked_ || what == Ends::Unlimited);
        unlimited_ = unlimited_ && what == Ends::Pondering;
        pondering_ = false;
        long_ = long_ && what != Ends::Every && (what != Ends::EveryInTurn || blocked);
        blocked_ = blocked && long_;
        if (!waiting()) {
            stop_in_.reset();
        }
    }

    void sending(std::string line, Ends what) {
        send(std::move(line));
        ended(what);
    }

    // A search that only some commands end: one of them comes soon.
    void expect_end() {
        if (waiting() && !stop_in_) {
            stop_in_ = between(0, 3);
        }
    }

    // One command; false when it ends the sequence.
    bool command() {
        const unsigned roll = rng_.below(100);
        if (roll < 14) {
            position();
        } else if (roll < 33) {
            go();
        } else if (roll < 35) {
            long_search();
        } else if (roll < 42) {
            sending("stop", Ends::Every);
        } else if (roll < 49) {
            send("isready");
        } else if (roll < 51) {
            rarity();
        } else if (roll < 54) {
            new_game();
        } else if (roll < 59) {
            set_hash();
        } else if (roll < 63) {
            set_other_option();
        } else if (roll < 67) {
            sending("ttentry", Ends::Unlimited);
        } else if (roll < 71) {
            sending("getpv", Ends::Unlimited);
        } else if (roll < 75) {
            send("d");
        } else if (roll < 78) {
            send("eval");
        } else if (roll < 85) {
            make_move();
        } else if (roll < 88) {
            sending(chance(70) ? "makemove" : "m", Ends::Unlimited);
        } else if (roll < 93) {
            send(chance(70) ? "undomove" : "u");
            board_.pop_move();
        } else if (roll < 98) {
            await_searches();
        } else {
            end();
            return false;
        }
        return true;
    }

    // A command that ends the searches waiting for one; false when it ends
    // the sequence. A long search with limits needs `stop`, or a command
    // that stops every search in its turn while no command waits for it.
    bool stopper() {
        const unsigned roll = rng_.below(10);
        if (roll == 0) {
            end();
            return false;
        }
        if (long_) {
            if (roll == 1 && !blocked_) {
                new_game();
            } else if (roll == 2 && !blocked_ && chance(30)) {
                sending("bench depth 1", Ends::EveryInTurn);
            } else {
                sending("stop", Ends::Every);
            }
            return true;
        }
        if (!unlimited_ && roll < 5) {
            sending("ponderhit", Ends::Pondering);
            return true;
        }
        switch (roll) {
            case 1: new_game(); break;
            case 2: sending("ttentry", Ends::Unlimited); break;
            case 3: sending("getpv", Ends::Unlimited); break;
            case 4: sending("makemove", Ends::Unlimited); break;
            case 5: sending("setoption name Hash value " + number(1, 64), Ends::Unlimited); break;
            case 6: sending(chance(50) ? "setoption name Clear Hash" : "setoption name Threads value " + number(1, 3),
                            Ends::Unlimited);
                break;
            default: sending("stop", Ends::Every);
        }
        return true;
    }

    void await_searches() {
        if (waiting()) {
            sending("stop", Ends::Every);
        }
        steps_.push_back({Step::Kind::AwaitSearches});
    }

    // Commands that do little here: the identification, ponderhit, debug,
    // and a short benchmark, which stops every search first.
    void rarity() {
        switch (rng_.below(4)) {
            case 0: send("uci"); break;
            case 1: sending("ponderhit", Ends::Pondering); break;
            case 2: send("debug on"); break;
            default: sending("bench depth 1", Ends::EveryInTurn);
        }
    }

    void new_game() {
        sending("ucinewgame", Ends::EveryInTurn);
        board_ = Board::starting_position();
        refused_ = false;
    }

    void set_hash() {
        switch (rng_.below(8)) {
            case 0: send("setoption name Hash value 0"); break;
            case 1: send("setoption name Hash value 131073"); break;
            case 2: send("setoption name Hash value x"); break;
            case 3: send("setoption name Hash value"); break;
            case 4: send("setoption name Hash"); break;
            default: sending("setoption name Hash value " + number(1, 64), Ends::Unlimited);
        }
    }

    // The options beside Hash: mostly values in range, else values out of
    // range, that do not read, or none.
    void set_other_option() {
        static constexpr std::string_view BAD_NUMBERS[] = {" value 0", " value x", " value 2.5", " value -1",
                                                           " value", ""};
        static constexpr std::string_view BAD_CHECKS[] = {" value yes", " value TRUE", " value 1", " value", ""};
        const bool valid = chance(70);
        switch (rng_.below(5)) {
            case 0:
                if (valid) {
                    // A few threads only: several engines run at once.
                    sending("setoption name Threads value " + number(1, 3), Ends::Unlimited);
                } else {
                    send("setoption name Threads" + std::string(chance(20) ? " value 1025" : pick(BAD_NUMBERS)));
                }
                break;
            case 1:
                send("setoption name MultiPV" + (valid ? " value " + number(1, 4)
                                                       : std::string(chance(20) ? " value 257" : pick(BAD_NUMBERS))));
                break;
            case 2:
                send("setoption name Ponder" +
                     (valid ? std::string(chance(50) ? " value true" : " value false") : std::string(pick(BAD_CHECKS))));
                break;
            case 3:
                send("setoption name Move Overhead" +
                     (valid ? " value " + number(0, 100)
                            : std::string(chance(20) ? " value 5001" : pick(BAD_NUMBERS))));
                break;
            default: sending("setoption name Clear Hash", Ends::Unlimited);
        }
    }

    // A move text that parses, usually not legal anywhere near here.
    std::string random_move_text() {
        std::string text;
        for (int i = 0; i < 2; ++i) {
            text += static_cast<char>('a' + rng_.below(8));
            text += static_cast<char>('1' + rng_.below(8));
        }
        if (chance(10)) {
            text += "qrbn"[rng_.below(4)];
        }
        return text;
    }

    std::optional<std::string> random_legal_move(const Board& board) {
        const auto moves = legal_move_texts(board);
        if (moves.empty()) {
            return std::nullopt;
        }
        return moves[rng_.below(static_cast<std::uint32_t>(moves.size()))];
    }

    // startpos or a FEN, then usually legal moves, now and then with an
    // illegal one among them. The engine plays the moves up to the first
    // illegal one and refuses the position; the moves after it are legal
    // continuations of the moves before it, so a board that skipped the bad
    // move would show.
    void position() {
        std::string line = "position ";
        const unsigned roll = rng_.below(100);
        if (roll < 5) {
            // The start position for the third time: a draw at the root,
            // searched as any other.
            const std::string moves = "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8";
            board_ = Board::starting_position();
            for (const auto& move : words_of(moves)) {
                board_.push_uci(move);
            }
            refused_ = false;
            send(line + "startpos moves " + moves);
            return;
        }
        if (roll < 10) {
            // The engine keeps its board, ignores the moves and refuses to
            // search until the next good position.
            send(line + "fen " + std::string(pick(BAD_FENS)) + " moves e2e4");
            refused_ = true;
            return;
        }
        Board board;
        if (roll < 30) {
            line += "startpos";
            board = Board::starting_position();
        } else {
            const std::string_view fen = roll < 75
                ? quillmere_test::BENCH_FENS[rng_.below(quillmere_test::BENCH_FENS.size())]
                : pick(SPECIAL_FENS);
            line += "fen " + std::string(fen);
            board = quillmere_test::parse_fen_or_die(fen);
        }
        bool refused = false;
        if (chance(70)) {
            line += " moves";
            const unsigned count = chance(10) ? between(13, 40) : between(1, 12);
            const unsigned bad = chance(15) ? rng_.below(count) : count;
            for (unsigned n = 0; n < count; ++n) {
                auto move = n == bad ? std::optional(random_move_text()) : random_legal_move(board);
                if (!move) {
                    break;
                }
                line += ' ' + *move;
                refused = refused || !board.push_uci(*move);
            }
        }
        board_ = std::move(board);
        refused_ = refused;
        send(line);
    }

    void make_move() {
        auto move = chance(75) ? random_legal_move(board_) : std::nullopt;
        if (!move) {
            move = random_move_text();
        }
        send((chance(70) ? "makemove " : "m ") + *move);
        board_.push_uci(*move);
    }

    // Clock items, some of them negative (a used-up clock, reported and
    // read as zero); any of them makes a time control.
    void clocks(std::vector<std::string>& items) {
        auto add = [&](const char* name, unsigned most) {
            const bool negative = chance(5);
            items.push_back(std::string(name) + (negative ? " -" : " ") +
                            number(negative ? 1 : 0, chance(20) ? 20 : most));
        };
        if (chance(70)) add("wtime", 2000);
        if (chance(70)) add("btime", 2000);
        if (chance(30)) add("winc", 100);
        if (chance(30)) add("binc", 100);
        if (chance(25) || items.empty()) {
            items.push_back("movestogo " + number(0, 5));
        }
    }

    // A go parameter with a value that does not read (or none at all),
    // whose keyword is not among the items yet.
    std::string unreadable_item(const std::vector<std::string>& items) {
        static constexpr std::string_view KEYWORDS[] = {"wtime", "btime", "winc",  "binc",
                                                        "movetime", "movestogo", "depth", "nodes"};
        std::string_view keyword;
        do {
            keyword = pick(KEYWORDS);
        } while (std::any_of(items.begin(), items.end(), [&](const auto& item) {
            return item.starts_with(keyword) && item.size() > keyword.size() && item[keyword.size()] == ' ';
        }));
        return std::string(keyword) + unreadable_value();
    }

    std::string unreadable_value() {
        static constexpr std::string_view VALUES[] = {" 100.5", " 1e3", " -1", " +2", " x", " 9999999999999999999999",
                                                      ""};
        return std::string(pick(VALUES));
    }

    // The root moves to search: one legal move, a few, legal ones beside
    // texts that are not legal, only such texts (then every move is
    // searched), or every legal move but one, as a GUI excludes a move.
    std::string search_moves() {
        auto legal = legal_move_texts(board_);
        for (std::size_t i = legal.size(); i > 1; --i) {
            std::swap(legal[i - 1], legal[rng_.below(static_cast<std::uint32_t>(i))]);
        }
        std::vector<std::string> moves;
        switch (legal.empty() ? 3 : rng_.below(5)) {
            case 0: moves.push_back(legal[0]); break;
            case 1: moves.assign(legal.begin(), legal.begin() + std::min<std::size_t>(legal.size(), between(2, 4))); break;
            case 2:
                moves = {legal[0], random_move_text()};
                std::swap(moves[0], moves[rng_.below(2)]);
                break;
            case 3:
                for (unsigned n = between(1, 2); n > 0; --n) {
                    moves.push_back(random_move_text());
                }
                break;
            default: moves.assign(legal.begin() + 1, legal.end());
        }
        std::string item = "searchmoves";
        for (const auto& move : moves) {
            item += ' ' + move;
        }
        return item;
    }

    // `go` with any mix of limits, in any order.
    void go() {
        if (chance(6)) {
            perft();
            return;
        }
        std::vector<std::string> items;
        if (chance(30)) {
            items.push_back("depth " + number(chance(5) ? 0 : 1, 6));
        }
        if (chance(15)) {
            items.push_back("nodes " + number(0, chance(20) ? 20 : 5000));
        }
        if (chance(15)) {
            items.push_back(std::string("movetime ") + (chance(5) ? "-" : "") + number(0, 30));
        }
        if (chance(30)) {
            clocks(items);
        }
        if (chance(10)) {
            items.push_back("infinite");
        }
        if (chance(10)) {
            items.push_back("ponder");
        }
        if (chance(10)) {
            items.push_back(search_moves());
        }
        if (chance(4)) {
            items.push_back("mate " + number(1, 4));
        }
        if (chance(8)) {
            // Read as the most cautious limit, so the search ends by itself
            // (a move count that does not read leaves a clock of its own).
            items.push_back(unreadable_item(items));
        }
        for (std::size_t i = items.size(); i > 1; --i) {
            std::swap(items[i - 1], items[rng_.below(static_cast<std::uint32_t>(i))]);
        }
        std::string line = "go";
        for (const auto& item : items) {
            line += ' ' + item;
        }
        search(std::move(line));
    }

    void search(std::string line) {
        const GoModel go = read_go(words_of(line));
        steps_.push_back({Step::Kind::Send, std::move(line), 0, true});
        if (refused_) {
            return;  // answered at once
        }
        unlimited_ = unlimited_ || go.unlimited();
        pondering_ = pondering_ || (go.ponder && !go.unlimited());
        expect_end();
    }

    // `go perft N`, at a depth that counts fast, now and then with a value
    // that does not read (a depth of 1) or a search limit beside it.
    void perft() {
        std::string line = "go perft";
        if (chance(10)) {
            line += unreadable_value();
        } else {
            const unsigned roll = rng_.below(100);
            line += roll < 5 ? " 0" : roll < 40 ? " 1" : roll < 85 ? " 2" : " 3";
        }
        if (chance(10)) {
            line += " depth 2";
        }
        // A refused position answers with the null move instead.
        steps_.push_back({Step::Kind::Send, std::move(line), 0, refused_});
    }

    // A search that runs until `stop`, with commands during it that wait
    // for it or queue behind it: each must still be read, and `stop`, which
    // follows within a few commands, must reach the search. Now and then
    // quit or the end of input comes during it instead.
    void long_search() {
        static constexpr std::string_view LIMITS[] = {"depth 40", "nodes 500000000", "movetime 100000",
                                                      "wtime 900000 btime 900000", "depth 35 movetime 100000"};
        steps_.push_back({Step::Kind::Send, "go " + std::string(pick(LIMITS)), 0, true});
        long_ = long_ || !refused_;
        expect_end();
        for (unsigned n = between(1, 3); n > 0; --n) {
            pause();
            switch (rng_.below(10)) {
                case 0: sending("ttentry", Ends::Unlimited); break;
                case 1: sending("getpv", Ends::Unlimited); break;
                case 2: sending("makemove", Ends::Unlimited); break;
                case 3: sending("setoption name Hash value " + number(1, 64), Ends::Unlimited); break;
                case 4: sending("setoption name Threads value " + number(1, 3), Ends::Unlimited); break;
                case 5: sending("setoption name Clear Hash", Ends::Unlimited); break;
                case 6: search("go depth " + number(1, 3)); break;
                case 7: sending("ponderhit", Ends::Pondering); break;
                default: send("isready");
            }
        }
    }

    // quit or end of input, with the odd line after quit that must go unread.
    void end() {
        pause();
        if (chance(60)) {
            send("quit");
            if (chance(30)) {
                send("isready");
                send("go depth 1");
            }
        }
        steps_.push_back({Step::Kind::CloseInput});
    }

    // Often waits for every search before the end, so that all of them
    // must have printed their bestmove.
    void finish() {
        if (chance(40)) {
            await_searches();
        }
        end();
    }

    TestRng rng_;
    Board board_ = Board::starting_position();  // the engine's board, as far as known here
    bool refused_ = false;                       // the last position was refused
    bool unlimited_ = false;                     // a search only stop or a table command ends may run
    bool pondering_ = false;                     // a pondering search with limits may run
    bool long_ = false;                          // a long search with limits may run
    bool blocked_ = false;                       // and a command waits for it
    std::optional<unsigned> stop_in_;            // commands left before one of those must end
    std::vector<Step> steps_;
};

// ---------------------------------------------------------------- running

// What the engine did with a sequence.
struct Transcript {
    std::vector<std::string> output;      // standard output, line by line
    std::vector<std::size_t> steps_done;  // per output line: the steps performed before it was read
    bool output_complete = true;          // the output ends with a line end
    std::string errors;                   // standard error
    std::optional<int> status;
    std::size_t steps_taken = 0;          // all of them, unless a hang cut the sequence short
    std::vector<std::string> problems;    // hangs and late answers
};

bool is_go(std::string_view line) { return line == "go" || line.starts_with("go "); }

std::string in_ms(Clock::duration d) {
    return std::to_string(std::chrono::duration_cast<milliseconds>(d).count()) + " ms";
}

Transcript drive(const std::vector<Step>& steps, const Settings& settings) {
    EngineProcess engine(QUILLMERE_BINARY);
    Transcript run;
    const auto deadline = Clock::now() + settings.run_bound;
    std::deque<Clock::time_point> ready_asked;
    std::size_t answered = 0;  // gos read by the engine that get a bestmove
    std::size_t bestmoves = 0;
    std::size_t done = 0;
    bool reading = true;  // no quit sent yet

    auto take = [&](std::string line) {
        if (line == "readyok" && !ready_asked.empty()) {
            const auto waited = Clock::now() - ready_asked.front();
            ready_asked.pop_front();
            if (waited > settings.answer_bound) {
                run.problems.push_back("readyok came " + in_ms(waited) + " after isready");
            }
        }
        bestmoves += line.starts_with("bestmove ");
        run.output.push_back(std::move(line));
        run.steps_done.push_back(done);
    };
    // Takes output lines until `finished` holds (true) or until the time or
    // the output runs out (false).
    auto read_until = [&](Clock::time_point until, const std::function<bool()>& finished) {
        while (!finished()) {
            const auto left = std::chrono::ceil<milliseconds>(until - Clock::now());
            if (left.count() <= 0) {
                return false;
            }
            auto line = engine.read_line(left);
            if (!line) {
                return false;
            }
            take(std::move(*line));
        }
        return true;
    };

    for (const Step& step : steps) {
        switch (step.kind) {
            case Step::Kind::Send:
                if (reading && step.line == "isready") {
                    ready_asked.push_back(Clock::now());
                }
                answered += reading && step.answered;
                reading = reading && step.line != "quit";
                engine.send(step.line);
                break;
            case Step::Kind::Pause:
                read_until(Clock::now() + milliseconds(step.ms), [] { return false; });
                break;
            case Step::Kind::AwaitSearches:
                if (!read_until(std::min(deadline, Clock::now() + settings.answer_bound),
                                [&] { return bestmoves >= answered; })) {
                    run.problems.push_back("only " + std::to_string(bestmoves) + " bestmoves for " +
                                           std::to_string(answered) + " gos after " + in_ms(settings.answer_bound));
                }
                break;
            case Step::Kind::CloseInput:
                engine.close_input();
                break;
        }
        if (!run.problems.empty()) {
            break;
        }
        done = ++run.steps_taken;
    }
    engine.close_input();
    // Whatever comes now came after every step, and after the end of input.
    done = steps.size() + 1;
    const auto left = [&] {
        return std::chrono::ceil<milliseconds>(std::max(deadline - Clock::now(), Clock::duration(0)));
    };
    const std::string rest = engine.read_all_output(left());
    run.output_complete = rest.empty() || rest.back() == '\n';
    for (auto& line : lines_of(rest)) {
        take(std::move(line));
    }
    run.status = engine.wait(left());
    if (!run.status) {
        run.problems.push_back("the engine did not exit within " + in_ms(settings.run_bound));
    }
    run.errors = engine.read_all_errors(milliseconds(1000));
    return run;
}

// ---------------------------------------------------------------- checking

// Words separated by single blanks, none at either end.
bool single_spaced(std::string_view line) {
    return !line.empty() && line.front() != ' ' && line.back() != ' ' && line.find("  ") == std::string_view::npos;
}

// The text form of a score: "+0.35", "-1.20", "+M3", "-inf".
bool is_score(std::string_view text) {
    if (text.size() < 2 || (text[0] != '+' && text[0] != '-')) {
        return false;
    }
    text.remove_prefix(1);
    const auto point = text.find('.');
    return text == "inf" || (text[0] == 'M' && is_digits(text.substr(1))) ||
           (point != std::string_view::npos && point + 3 == text.size() && is_digits(text.substr(0, point)) &&
            is_digits(text.substr(point + 1)));
}

// The three lines of a table entry.
bool is_entry_depth(std::string_view line) { return line.starts_with("depth=") && is_digits(line.substr(6)); }
bool is_entry_score(std::string_view line) {
    const auto blank = line.rfind(' ');
    if (!line.starts_with("score=") || blank == std::string_view::npos) {
        return false;
    }
    const auto flag = line.substr(blank + 1);
    return is_score(line.substr(6, blank - 6)) && (flag == "Exact" || flag == "Lowerbound" || flag == "Upperbound");
}
bool is_entry_move(std::string_view line) {
    return line.starts_with("best_move=") && (is_move(line.substr(10)) || line.substr(10) == "<none>");
}

bool is_identification(std::string_view line) {
    return line.starts_with("id name Quillmere (rev ") && line.ends_with(")");
}

bool is_bench_line(std::string_view line) {
    const auto w = words_of(line);
    return single_spaced(line) && w.size() == 8 && w[0] == "info" && w[1] == "string" && w[2] == "nodes" &&
           is_digits(w[3]) && w[4] == "time" && is_digits(w[5]) && w[6] == "nps" && is_digits(w[7]);
}

std::optional<std::uint64_t> read_number(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (!is_digits(text) || error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// "bestmove M", "bestmove M ponder P" or "bestmove 0000".
struct BestMove {
    std::string move;
    std::optional<std::string> ponder;
};

std::optional<BestMove> parse_bestmove(std::string_view line) {
    const auto w = words_of(line);
    if (!single_spaced(line) || w.empty() || w[0] != "bestmove") {
        return std::nullopt;
    }
    if (w.size() == 2 && (is_move(w[1]) || w[1] == "0000")) {
        return BestMove{w[1], std::nullopt};
    }
    if (w.size() == 4 && is_move(w[1]) && w[2] == "ponder" && is_move(w[3])) {
        return BestMove{w[1], w[3]};
    }
    return std::nullopt;
}

// What an info line of a search says.
struct Info {
    unsigned long depth = 0;
    std::optional<std::string> currmove;  // a line that names the root move being searched
    std::uint64_t currmovenumber = 0;
    std::uint64_t time = 0;
    std::uint64_t nodes = 0;
    std::optional<std::uint64_t> multipv;
    std::string score;  // "cp 25", "mate -3"
    long long value = 0;  // the score, ordered: a mate beyond every centipawn score
    std::optional<long long> mate;
    bool bound = false;
    std::vector<std::string> pv;
};

// "info depth D seldepth S time T nodes N [multipv K] score cp|mate V
// [lowerbound|upperbound] hashfull H nps P tbhits 0" and, unless empty,
// "pv" with the moves; or "info depth D currmove M currmovenumber K".
std::optional<Info> parse_info(std::string_view line) {
    const auto w = words_of(line);
    Info info;
    if (!single_spaced(line) || w.size() < 3 || w[0] != "info" || w[1] != "depth") {
        return std::nullopt;
    }
    if (const auto depth = read_number(w[2])) {
        info.depth = static_cast<unsigned long>(*depth);
    } else {
        return std::nullopt;
    }
    if (w.size() == 7 && w[3] == "currmove") {
        const auto number = read_number(w[6]);
        if (!is_move(w[4]) || w[5] != "currmovenumber" || !number) {
            return std::nullopt;
        }
        info.currmove = w[4];
        info.currmovenumber = *number;
        return info;
    }
    std::size_t i = 3;
    const auto field = [&](std::string_view name) -> std::optional<std::uint64_t> {
        if (i + 1 >= w.size() || w[i] != name) {
            return std::nullopt;
        }
        const auto value = read_number(w[i + 1]);
        i += 2;
        return value;
    };
    const auto seldepth = field("seldepth");
    const auto time = field("time");
    const auto nodes = field("nodes");
    if (!seldepth || !time || !nodes) {
        return std::nullopt;
    }
    info.time = *time;
    info.nodes = *nodes;
    if (i < w.size() && w[i] == "multipv") {
        info.multipv = field("multipv");
        if (!info.multipv) {
            return std::nullopt;
        }
    }
    if (i + 2 >= w.size() || w[i] != "score" || (w[i + 1] != "cp" && w[i + 1] != "mate")) {
        return std::nullopt;
    }
    const std::string_view text = w[i + 2];
    const bool negative = text.starts_with('-');
    const auto magnitude = read_number(text.substr(negative ? 1 : 0));
    if (!magnitude || *magnitude > 1'000'000) {
        return std::nullopt;
    }
    const long long value = negative ? -static_cast<long long>(*magnitude) : static_cast<long long>(*magnitude);
    info.score = w[i + 1] + ' ' + w[i + 2];
    if (w[i + 1] == "cp") {
        info.value = value;
    } else {
        constexpr long long MATE = 1'000'000'000;
        info.mate = value;
        info.value = value > 0 ? MATE - value : -MATE - value;
    }
    i += 3;
    if (i < w.size() && (w[i] == "lowerbound" || w[i] == "upperbound")) {
        info.bound = true;
        ++i;
    }
    const auto hashfull = field("hashfull");
    const auto nps = field("nps");
    if (!hashfull || *hashfull > 1000 || !nps || i + 1 >= w.size() || w[i] != "tbhits" || w[i + 1] != "0") {
        return std::nullopt;
    }
    i += 2;
    if (i < w.size()) {
        if (w[i] != "pv" || i + 1 == w.size()) {
            return std::nullopt;
        }
        for (++i; i < w.size(); ++i) {
            if (!is_move(w[i])) {
                return std::nullopt;
            }
            info.pv.push_back(w[i]);
        }
    }
    return info;
}

constexpr std::string_view NO_ROOT_MOVE = "Search did not return root best move, engine is probably going to blunder!";
constexpr std::string_view NO_MOVE = "Engine did not return a move!";

// The moves of a line, made one after another on the board; the first that
// is not legal, if any.
std::optional<std::string> first_illegal(Board board, const std::vector<std::string>& moves) {
    for (const auto& move : moves) {
        if (!contains(legal_move_texts(board), move)) {
            return move;
        }
        board.push_uci(move);
    }
    return std::nullopt;
}

// A go as the engine saw it: a search, or one answered at once because the
// last position was refused.
struct GoRecord {
    bool refused = false;
    std::size_t step = 0;
    std::string line;
    Board board;
    GoModel model;
    std::vector<std::string> roots;  // the root moves searched
    std::uint64_t multipv = 1;       // the options when it was sent
    std::uint64_t threads = 1;
    bool ponder_option = false;
    // The first step that ends the search although it has no limit of its
    // own, or is pondering; the ponderhit for a pondering one.
    std::optional<std::size_t> stopped_at;
    std::optional<std::size_t> ponderhit_at;
    // For a refused go: how many of the command loop's lines come before
    // its answer.
    std::optional<std::size_t> loop_lines_before;
};

// The lines of one search, as indices into the output.
struct SearchOutput {
    std::vector<std::size_t> infos;
    std::optional<std::size_t> bestmove;
};

// How many gos of a run had each of the rarer traits, to show the mix.
struct Tally {
    std::atomic<std::size_t> refused{0};
    std::atomic<std::size_t> perfts{0};
    std::atomic<std::size_t> multipv{0};
    std::atomic<std::size_t> threads{0};
    std::atomic<std::size_t> ponderhits{0};
    std::atomic<std::size_t> searchmoves{0};
    std::atomic<std::size_t> mates{0};
    std::atomic<std::size_t> at_end{0};  // answered after quit or the end of input

    [[nodiscard]] std::string text() const {
        return std::to_string(refused) + " on a refused position, " + std::to_string(perfts) + " perfts, " +
               std::to_string(multipv) + " with MultiPV 2-4, " + std::to_string(threads) + " with 2-3 threads, " +
               std::to_string(ponderhits) + " ponderhits, " + std::to_string(searchmoves) + " with searchmoves, " +
               std::to_string(mates) + " with mate, " + std::to_string(at_end) + " answered after quit or the end";
    }
};

// Replays a sequence on a model of the engine and compares what the engine
// printed with it. The command loop's own lines come in command order; the
// lines of the searches come between them wherever they happen to be
// written, one search after the other.
class Checker {
public:
    Checker(const Transcript& run, const std::vector<Step>& steps)
        : run_(run), steps_(steps), infos_(run.output.size()), bestmoves_(run.output.size()) {
        for (std::size_t i = 0; i < run.output.size(); ++i) {
            const std::string& line = run.output[i];
            const bool info = line.starts_with("info") && !line.starts_with("info string ");
            if (!info && !line.starts_with("bestmove")) {
                loop_lines_.push_back(line);
                loop_indices_.push_back(i);
                continue;
            }
            if (info) {
                infos_[i] = parse_info(line);
            } else {
                bestmoves_[i] = parse_bestmove(line);
            }
            if (!infos_[i] && !bestmoves_[i]) {
                fail("malformed line \"" + line + "\"");
                continue;
            }
            search_lines_.push_back(i);
        }
    }

    std::vector<std::string> problems() {
        problems_.insert(problems_.end(), run_.problems.begin(), run_.problems.end());
        if (run_.status && *run_.status != 0) {
            fail("exit status " + std::to_string(*run_.status));
        }
        if (!run_.output_complete) {
            fail("standard output ends inside a line");
        }
        bool reading = true;
        for (std::size_t i = 0; i < run_.steps_taken && reading; ++i) {
            if (steps_[i].kind == Step::Kind::Send) {
                reading = replay(i, steps_[i].line);
            } else if (steps_[i].kind == Step::Kind::CloseInput) {
                stop_every(i);
                reading = false;
            }
            if (!reading) {
                end_ = i;
            }
        }
        if (reading) {
            // The input ends after the last step taken.
            end_ = steps_.size();
            stop_every(steps_.size());
        }
        if (!lost_ && next_ < loop_lines_.size()) {
            fail("unexpected line \"" + loop_lines_[next_] + "\"");
        }
        check_searches();
        check_errors();
        return problems_;
    }

    // Run after problems().
    void count(Tally& tally) const {
        tally.perfts += perfts_;
        tally.at_end += at_end_;
        for (const GoRecord& go : gos_) {
            tally.refused += go.refused;
            if (!go.refused) {
                tally.multipv += go.multipv > 1;
                tally.threads += go.threads > 1;
                tally.ponderhits += go.ponderhit_at.has_value();
                tally.searchmoves += !go.model.searchmoves.empty();
                tally.mates += go.model.mate.has_value();
            }
        }
    }

private:
    void fail(std::string problem) { problems_.push_back(std::move(problem)); }

    [[nodiscard]] bool complete() const { return run_.problems.empty(); }

    // The command loop's next line; none, and checking stops, when the
    // output has run out or has gone off track before.
    const std::string* next_line(const std::string& command) {
        if (lost_) {
            return nullptr;
        }
        if (next_ == loop_lines_.size()) {
            fail("no output for \"" + command + "\"");
            lost_ = true;
            return nullptr;
        }
        return &loop_lines_[next_++];
    }

    void off_track(const std::string& command, const std::string& line, const std::string& wanted) {
        fail("\"" + command + "\" printed \"" + line + "\", expected " + wanted);
        lost_ = true;
    }

    void expect(const std::string& command, const std::string& wanted) {
        if (const auto* line = next_line(command); line && *line != wanted) {
            off_track(command, *line, "\"" + wanted + "\"");
        }
    }

    void expect_that(const std::string& command, bool (*fits)(std::string_view), const std::string& wanted) {
        if (const auto* line = next_line(command); line && !fits(*line)) {
            off_track(command, *line, wanted);
        }
    }

    // A command that reads the tables prints once every search before it
    // has ended: its first line is checked against their bestmoves.
    void reads_tables(std::size_t step, const std::string& command) {
        if (!lost_ && next_ < loop_lines_.size()) {
            table_reads_.push_back({step, next_, command});
        }
    }

    void make(const std::string& command, const std::string& move) {
        if (!board_.push_uci(move)) {
            expect(command, "Move " + move + " was invalid");
        }
    }

    // ---- what ends the searches

    // `stop`, `ucinewgame`, `bench`, quit and the end of input: every
    // search sent so far ends (the two in the middle in their turn, so the
    // step is only the earliest its bestmove can come after).
    void stop_every(std::size_t step) {
        for (const std::size_t g : running_) {
            gos_[g].stopped_at = gos_[g].stopped_at.value_or(step);
        }
        running_.clear();
    }

    // A command that needs the tables stops the searches that only `stop`
    // could end (those without limits and those still pondering), and runs
    // once every search before it has ended.
    void stop_for_tables(std::size_t step) {
        for (const std::size_t g : running_) {
            GoRecord& go = gos_[g];
            if (go.model.unlimited() || (go.model.ponder && !go.ponderhit_at)) {
                go.stopped_at = go.stopped_at.value_or(step);
            }
        }
        running_.clear();
    }

    void ponderhit(std::size_t step) {
        for (const std::size_t g : running_) {
            if (gos_[g].model.ponder) {
                gos_[g].ponderhit_at = gos_[g].ponderhit_at.value_or(step);
            }
        }
    }

    // One command; false once the engine stops reading.
    bool replay(std::size_t step, const std::string& command) {
        const auto words = words_of(command);
        const std::string& verb = words.front();
        if (verb == "quit") {
            stop_every(step);
            return false;
        } else if (verb == "stop") {
            stop_every(step);
        } else if (verb == "ponderhit") {
            ponderhit(step);
        } else if (verb == "isready") {
            expect(command, "readyok");
        } else if (verb == "position") {
            position(words);
        } else if (verb == "go") {
            go(step, command, words);
        } else if (verb == "uci") {
            expect_that(command, is_identification, "id name Quillmere (rev ...)");
            expect(command, "id author Korvald");
            expect(command, "option name Hash type spin default 32 min 1 max 131072");
            expect(command, "option name Threads type spin default 1 min 1 max 1024");
            expect(command, "option name MultiPV type spin default 1 min 1 max 256");
            expect(command, "option name Ponder type check default false");
            expect(command, "option name Move Overhead type spin default 15 min 0 max 5000");
            expect(command, "option name Clear Hash type button");
            expect(command, "option name UCI_Chess960 type check default false");
            expect(command, "option name SyzygyPath type string default <empty>");
            expect(command, "option name SyzygyProbeDepth type spin default 1 min 1 max 100");
            expect(command, "option name Syzygy50MoveRule type check default true");
            expect(command, "option name SyzygyProbeLimit type spin default 7 min 0 max 7");
            expect(command, "option name UseNNUE type check default false");
            expect(command, "option name EvalFile type string default <embedded>");
            expect(command, "uciok");
        } else if (verb == "bench") {
            stop_every(step);
            reads_tables(step, command);
            expect_that(command, is_bench_line, "info string nodes N time T nps P");
        } else if (verb == "ucinewgame") {
            stop_every(step);
            board_ = Board::starting_position();
            refusal_.reset();
        } else if (verb == "setoption") {
            set_option(step, command);
        } else if (verb == "d") {
            for (const auto& line : lines_of(quillmere_core::board::to_string(board_))) {
                expect(command, line);
            }
            expect(command, "FEN: " + board_.fen());
            expect(command, quillmere_core::board::debug_string(board_.zobrist_hash));
        } else if (verb == "ttentry") {
            stop_for_tables(step);
            reads_tables(step, command);
            expect(command, "TT entry for " + quillmere_core::board::debug_string(board_.zobrist_hash) + ":");
            if (const auto* line = next_line(command); line && *line != "<none>") {
                if (!is_entry_depth(*line)) {
                    off_track(command, *line, "<none> or depth=N");
                }
                expect_that(command, is_entry_score, "score=S FLAG");
                expect_that(command, is_entry_move, "best_move=M");
            }
        } else if (verb == "getpv") {
            stop_for_tables(step);
            reads_tables(step, command);
            if (const auto* line = next_line(command); line) {
                if (!line->starts_with("PV:")) {
                    off_track(command, *line, "PV: ...");
                } else if (const auto move = first_illegal(board_, words_of(line->substr(3)))) {
                    fail("\"" + *line + "\": " + *move + " is not legal in " + board_.fen());
                }
            }
        } else if (verb == "eval") {
            expect_that(command, is_score, "a score");
        } else if (verb == "makemove" || verb == "m") {
            if (words.size() > 1) {
                make(command, words[1]);
            } else {
                stop_for_tables(step);
                reads_tables(step, command);
                if (const auto* line = next_line(command); line && *line != "No best move found in TT") {
                    constexpr std::string_view FROM_TT = "Using best move from TT: ";
                    if (line->starts_with(FROM_TT)) {
                        make(command, line->substr(FROM_TT.size()));
                    } else {
                        off_track(command, *line, "a move from the table or none");
                    }
                }
            }
        } else if (verb == "undomove" || verb == "u") {
            if (const auto undone = board_.pop_move()) {
                expect(command, "Undid move " + move_text(undone.move()));
            }
        }
        return true;
    }

    // The go value messages first; then a refused position's null move, a
    // perft's counts, or a search.
    void go(std::size_t step, const std::string& command, const std::vector<std::string>& words) {
        GoRecord record;
        record.step = step;
        record.line = command;
        record.model = read_go(words);
        expected_errors_.insert(expected_errors_.end(), record.model.unreadable.begin(),
                                record.model.unreadable.end());
        if (refusal_) {
            expected_errors_.push_back("Not searching: the last position was refused (" + *refusal_ + ")");
            record.refused = true;
            if (!lost_) {
                record.loop_lines_before = next_;
            }
            gos_.push_back(std::move(record));
            return;
        }
        if (const auto depth = record.model.perft) {
            std::uint64_t total = *depth == 0 ? 1 : 0;
            for (const auto move : *depth == 0 ? quillmere_core::move_gen::MoveList() : board_.legal_moves()) {
                Board after = board_;
                after.push_move_unchecked(move);
                const std::uint64_t count = quillmere_core::perft::perft(after, *depth - 1);
                expect(command, move_text(move) + ": " + std::to_string(count));
                total += count;
            }
            expect(command, "");
            expect(command, "Nodes searched: " + std::to_string(total));
            ++perfts_;
            return;
        }
        record.board = board_;
        record.roots = root_moves(board_, record.model.searchmoves);
        record.multipv = multipv_;
        record.threads = threads_;
        record.ponder_option = ponder_;
        running_.push_back(gos_.size());
        gos_.push_back(std::move(record));
    }

    // A position read in full replaces the board; an unreadable FEN keeps
    // it, an illegal move keeps the moves before it; either is refused.
    void position(const std::vector<std::string>& words) {
        if (words[1] == "fen") {
            std::string fen = words[2];
            for (int i = 3; i < 8; ++i) {
                fen += ' ' + words[i];
            }
            auto parsed = Board::try_parse_fen(fen);
            if (!parsed) {
                refuse("Could not parse fen: " + fen + " (" + parsed.error().text() + ")");
                return;
            }
            board_ = std::move(parsed).value();
        } else {
            board_ = Board::starting_position();
        }
        refusal_.reset();
        const auto moves = std::find(words.begin(), words.end(), "moves");
        for (auto move = moves == words.end() ? moves : moves + 1; move != words.end(); ++move) {
            if (!board_.push_uci(*move)) {
                refuse("Invalid move received: " + *move);
                return;
            }
        }
    }

    void refuse(std::string reason) {
        expected_errors_.push_back(reason);
        refusal_ = std::move(reason);
    }

    // A number option's value: an optional "+", digits, within the range.
    std::optional<std::uint64_t> read_spin(std::string_view name, const std::optional<std::string>& value,
                                           std::uint64_t min, std::uint64_t max) {
        if (!value) {
            expected_errors_.push_back("Could not parse None as usize");
            return std::nullopt;
        }
        const auto number = read_number(std::string_view(*value).substr(value->starts_with('+') ? 1 : 0));
        if (!number) {
            expected_errors_.push_back("Could not parse Some(\"" + *value + "\") as usize");
            return std::nullopt;
        }
        if (*number < min || *number > max) {
            expected_errors_.push_back("Invalid value for " + std::string(name) + ": " + std::to_string(*number) +
                                       " (min=" + std::to_string(min) + ", max=" + std::to_string(max) + ")");
            return std::nullopt;
        }
        return number;
    }

    void set_option(std::size_t step, const std::string& command) {
        // "setoption name NAME [value [VALUE]]"
        std::string name = command.substr(std::string_view("setoption name ").size());
        std::optional<std::string> value;
        if (const auto at = name.find(" value"); at != std::string::npos) {
            value = name.size() > at + 6 ? name.substr(at + 7) : "";
            name.resize(at);
        }
        if (name == "Hash") {
            if (read_spin(name, value, 1, 131072)) {
                stop_for_tables(step);
            }
        } else if (name == "Threads") {
            if (const auto threads = read_spin(name, value, 1, 1024)) {
                stop_for_tables(step);
                threads_ = *threads;
            }
        } else if (name == "MultiPV") {
            multipv_ = read_spin(name, value, 1, 256).value_or(multipv_);
        } else if (name == "Move Overhead") {
            (void)read_spin(name, value, 0, 5000);
        } else if (name == "Ponder") {
            if (!value) {
                expected_errors_.push_back("Could not parse None as bool");
            } else if (*value != "true" && *value != "false") {
                expected_errors_.push_back("Could not parse Some(\"" + *value + "\") as bool");
            } else {
                ponder_ = *value == "true";
            }
        } else if (name == "Clear Hash") {
            stop_for_tables(step);
        }
    }

    // ---- the searches' lines

    // Why these lines cannot be the answer to that go, if they cannot.
    std::optional<std::string> problem(const SearchOutput& out, const GoRecord& go) const {
        const auto quoted = [&](std::size_t index) { return "\"" + run_.output[index] + "\""; };
        const bool no_move = go.roots.empty();
        const std::uint64_t lines = std::max<std::uint64_t>(1, std::min<std::uint64_t>(go.multipv, go.roots.size()));
        // Depth 1 is always followed by depth 2.
        const unsigned long most_depth = std::max(go.model.depth.value_or(ULONG_MAX), 2ul);
        std::vector<std::size_t> scored;
        for (const std::size_t index : out.infos) {
            const Info& info = *infos_[index];
            if (!info.currmove) {
                scored.push_back(index);
            } else if (!contains(go.roots, *info.currmove) || info.currmovenumber < 1 ||
                       info.currmovenumber > go.roots.size()) {
                return quoted(index) + ": not one of the " + std::to_string(go.roots.size()) + " root moves searched";
            } else if (info.depth > most_depth) {
                return quoted(index) + " goes beyond depth " + std::to_string(most_depth);
            }
        }
        if (out.bestmove && scored.empty()) {
            return quoted(*out.bestmove) + " without a final info line";
        }
        const bool in_check = go.board.legal_moves_and_meta().meta.checkers != 0;
        for (std::size_t k = 0; k < scored.size(); ++k) {
            const bool final = out.bestmove && k + 1 == scored.size();
            const Info& info = *infos_[scored[k]];
            const std::string what = quoted(scored[k]);
            // A helper thread may have finished a deeper iteration.
            if (info.depth > most_depth && !(final && go.threads > 1)) {
                return what + " goes beyond depth " + std::to_string(most_depth);
            }
            if (const auto move = first_illegal(go.board, info.pv)) {
                return what + ": " + *move + " is not legal";
            }
            if (!info.pv.empty() && !contains(go.roots, info.pv[0])) {
                return what + ": " + info.pv[0] + " is not among the root moves searched";
            }
            if (no_move && info.score != (in_check ? "mate 0" : "cp 0")) {
                return what + ": the root has no move, the score is " + (in_check ? "mate 0" : "cp 0");
            }
            if ((go.multipv > 1) != info.multipv.has_value() ||
                (info.multipv && (*info.multipv < 1 || *info.multipv > lines || (final && *info.multipv != 1)))) {
                return what + ": with MultiPV " + std::to_string(go.multipv) + " and " + std::to_string(lines) +
                       " lines";
            }
            if (info.bound && !final) {
                return what + ": only the final line of an unfinished iteration can be a bound";
            }
            if (k > 0) {
                const Info& before = *infos_[scored[k - 1]];
                if (info.depth < before.depth || info.nodes < before.nodes || info.time < before.time) {
                    return what + " goes back from " + quoted(scored[k - 1]);
                }
            }
        }
        if (go.multipv > 1 && out.bestmove) {
            // Each iteration prints all its lines, best first, each with a
            // move of its own; the final line comes after them.
            const std::size_t iterations = scored.size() - 1;
            for (std::size_t k = 0; k < iterations; ++k) {
                const Info& info = *infos_[scored[k]];
                const std::size_t first = k - k % lines;
                if (*info.multipv != k % lines + 1 || (k % lines == 0 && k + lines > iterations)) {
                    return quoted(scored[k]) + ": the " + std::to_string(lines) +
                           " lines of each iteration come together, in order";
                }
                for (std::size_t j = first; j < k; ++j) {
                    const Info& other = *infos_[scored[j]];
                    if (other.depth != info.depth || other.value < info.value ||
                        (!info.pv.empty() && !other.pv.empty() && other.pv[0] == info.pv[0])) {
                        return quoted(scored[k]) + " does not follow " + quoted(scored[j]) +
                               ": same depth, a lower score, another move";
                    }
                }
            }
        }
        if (!out.bestmove) {
            return std::nullopt;
        }
        const BestMove& best = *bestmoves_[*out.bestmove];
        const std::string what = quoted(*out.bestmove);
        if (best.move == "0000" ? !no_move : !contains(go.roots, best.move)) {
            return what + " in " + go.board.fen() + " (" + std::to_string(go.roots.size()) + " root moves searched)";
        }
        const Info& last = *infos_[scored.back()];
        if (!last.pv.empty() && last.pv[0] != best.move) {
            return what + " after " + quoted(scored.back()) + ": the final line is not the line of the move played";
        }
        if (best.ponder) {
            Board after = go.board;
            after.push_uci(best.move);
            if (!go.ponder_option) {
                return what + ": a ponder move with Ponder off";
            }
            if (first_illegal(after, {*best.ponder})) {
                return what + ": the ponder move is not legal";
            }
        }
        if (go.ponder_option && last.pv.size() >= 2 && best.ponder != last.pv[1]) {
            return what + ": the ponder move is not the reply of " + quoted(scored.back());
        }
        if (const auto end = earliest_end(go, last); end && run_.steps_done[*out.bestmove] <= *end) {
            return what + " came before \"" + (*end < steps_.size() ? to_string(steps_[*end]) : "the end of input") +
                   "\"";
        }
        return std::nullopt;
    }

    // The step before which a search may not print its bestmove: the one
    // that stops it, when it has no limit of its own; for a pondering
    // search with limits, also the ponderhit. A mate it was asked to find
    // ends it too.
    static std::optional<std::size_t> earliest_end(const GoRecord& go, const Info& last) {
        const bool mate_found = go.model.mate && last.mate && *last.mate > 0 &&
                                static_cast<unsigned long>(*last.mate) <= *go.model.mate;
        const bool ends_itself = !go.model.unlimited() || mate_found;
        if (!go.model.ponder) {
            return ends_itself ? std::nullopt : go.stopped_at;
        }
        if (!ends_itself || !go.ponderhit_at) {
            return go.stopped_at;
        }
        return go.stopped_at ? std::min(*go.stopped_at, *go.ponderhit_at) : go.ponderhit_at;
    }

    // Splits the searches' lines into one output per search, in the order
    // of their gos, and places the null moves of the refused gos among
    // them: the command loop prints each as it takes its go, so it comes
    // after the go was sent, among the loop's lines in command order, and
    // before any line of a later search. Where a null move could be either
    // a refusal or the answer of a search of a root without moves, both are
    // tried. With `validate`, each search's lines must also fit its go.
    struct Placing {
        std::vector<std::size_t> searches;  // the gos that search, in order
        std::vector<std::size_t> refused;   // the refused gos, in order
        bool validate = true;
        std::size_t budget = 100'000;
        std::size_t furthest = 0;  // the most lines placed by any try
        std::string stuck;         // why that try went no further
    };

    std::optional<std::vector<SearchOutput>> place(Placing& p, std::size_t line, std::size_t s, std::size_t r,
                                                   std::vector<SearchOutput> outs) const {
        const auto note = [&](std::size_t at, std::string why) {
            if (at >= p.furthest) {
                p.furthest = at;
                p.stuck = std::move(why);
            }
            return std::nullopt;
        };
        // Whether the line can belong to search s: its go was sent, and
        // every refused go before it has been answered.
        const auto fits_search = [&](std::size_t index) {
            return s < p.searches.size() && run_.steps_done[index] > gos_[p.searches[s]].step &&
                   (r == p.refused.size() || p.refused[r] > p.searches[s]);
        };
        const auto fits_refused = [&](std::size_t index) {
            if (r == p.refused.size() || run_.steps_done[index] <= gos_[p.refused[r]].step) {
                return false;
            }
            // The command loop prints it among its own lines, in order.
            if (const auto before = gos_[p.refused[r]].loop_lines_before;
                before && ((*before > 0 && index < loop_indices_[*before - 1]) ||
                           (*before < loop_indices_.size() && index > loop_indices_[*before]))) {
                return false;
            }
            // No search after the refused go has printed anything.
            const bool started = s < p.searches.size() && (!outs[s].infos.empty() || outs[s].bestmove);
            const std::size_t last = started ? s + 1 : s;
            return last == 0 || p.searches[last - 1] < p.refused[r];
        };
        for (; line < search_lines_.size(); ++line) {
            if (p.budget-- == 0) {
                return note(line, "too many ways to place the null moves");
            }
            const std::size_t index = search_lines_[line];
            const std::string& text = run_.output[index];
            if (text == "bestmove 0000" && fits_refused(index)) {
                if (fits_search(index) && gos_[p.searches[s]].roots.empty()) {
                    auto own = outs;
                    own[s].bestmove = index;
                    if (!p.validate || !problem(own[s], gos_[p.searches[s]])) {
                        if (auto placed = place(p, line + 1, s + 1, r, std::move(own))) {
                            return placed;
                        }
                    }
                }
                ++r;
                continue;
            }
            if (!fits_search(index)) {
                return note(line, "\"" + text + "\" answers no go sent before it (" + std::to_string(s) + " of " +
                                      std::to_string(p.searches.size()) + " searches and " + std::to_string(r) +
                                      " of " + std::to_string(p.refused.size()) + " refused gos answered before it)");
            }
            if (infos_[index]) {
                outs[s].infos.push_back(index);
                continue;
            }
            outs[s].bestmove = index;
            if (p.validate) {
                if (const auto why = problem(outs[s], gos_[p.searches[s]])) {
                    return note(line, *why);
                }
            }
            ++s;
        }
        if (complete() && (s < p.searches.size() || r < p.refused.size())) {
            const std::size_t g = s < p.searches.size() ? p.searches[s] : p.refused[r];
            return note(search_lines_.size(), "no bestmove for \"" + gos_[g].line + "\"");
        }
        if (p.validate && s < p.searches.size()) {
            if (const auto why = problem(outs[s], gos_[p.searches[s]])) {
                return note(search_lines_.size(), *why);
            }
        }
        return outs;
    }

    void check_searches() {
        Placing p;
        for (std::size_t g = 0; g < gos_.size(); ++g) {
            (gos_[g].refused ? p.refused : p.searches).push_back(g);
        }
        if (const auto outs = place(p, 0, 0, 0, std::vector<SearchOutput>(p.searches.size()))) {
            at_end_ = static_cast<std::size_t>(std::count_if(outs->begin(), outs->end(), [&](const SearchOutput& out) {
                return out.bestmove && run_.steps_done[*out.bestmove] > end_;
            }));
            check_table_reads(p, *outs);
            return;
        }
        // The lines do not fit the gos: say where, from the try that got
        // furthest; without the checks of each search's lines, when they
        // can be placed at all, the first search whose lines do not fit.
        Placing loose = p;
        loose.validate = false;
        loose.budget = 100'000;
        if (const auto outs = place(loose, 0, 0, 0, std::vector<SearchOutput>(p.searches.size()))) {
            for (std::size_t s = 0; s < outs->size(); ++s) {
                if (const auto why = problem((*outs)[s], gos_[p.searches[s]])) {
                    fail("\"" + gos_[p.searches[s]].line + "\" (step " + std::to_string(gos_[p.searches[s]].step + 1) +
                         "): " + *why);
                    return;
                }
            }
        }
        fail(p.stuck);
    }

    void check_table_reads(const Placing& p, const std::vector<SearchOutput>& outs) {
        for (const TableRead& read : table_reads_) {
            const std::size_t printed = loop_indices_[read.loop_line];
            for (std::size_t s = 0; s < p.searches.size() && gos_[p.searches[s]].step < read.step; ++s) {
                if (!outs[s].bestmove || *outs[s].bestmove > printed) {
                    fail("\"" + read.command + "\" printed \"" + run_.output[printed] + "\" before the bestmove of \"" +
                         gos_[p.searches[s]].line + "\"");
                    return;
                }
            }
        }
    }

    // The command loop's messages in command order; the searches' own ones
    // once for each search of a root without moves.
    void check_errors() {
        if (!run_.errors.empty() && run_.errors.back() != '\n') {
            fail("standard error ends inside a line");
        }
        std::vector<std::string> loop_errors;
        std::ptrdiff_t no_move = 0;
        std::ptrdiff_t no_root_move = 0;
        for (auto& line : lines_of(run_.errors)) {
            no_move += line == NO_MOVE;
            no_root_move += line == NO_ROOT_MOVE;
            if (line != NO_MOVE && line != NO_ROOT_MOVE) {
                loop_errors.push_back(std::move(line));
            }
        }
        const auto [expected, seen] = std::mismatch(expected_errors_.begin(), expected_errors_.end(),
                                                    loop_errors.begin(), loop_errors.end());
        if (seen != loop_errors.end()) {
            fail("unexpected on standard error: \"" + *seen + "\"");
        } else if (expected != expected_errors_.end()) {
            fail("missing on standard error: \"" + *expected + "\"");
        }
        const auto without_moves = std::count_if(gos_.begin(), gos_.end(),
                                                 [](const GoRecord& go) { return !go.refused && go.roots.empty(); });
        for (const auto& [count, text] : {std::pair{no_move, NO_MOVE}, std::pair{no_root_move, NO_ROOT_MOVE}}) {
            if (complete() ? count != without_moves : count > without_moves) {
                fail(std::to_string(count) + " times \"" + std::string(text) + "\" for " +
                     std::to_string(without_moves) + " searches of a root without moves");
            }
        }
    }

    const Transcript& run_;
    const std::vector<Step>& steps_;
    std::vector<std::string> loop_lines_;
    std::vector<std::size_t> loop_indices_;  // where each is in the output
    std::size_t next_ = 0;
    bool lost_ = false;
    std::vector<std::optional<Info>> infos_;          // per output line
    std::vector<std::optional<BestMove>> bestmoves_;  // per output line
    std::vector<std::size_t> search_lines_;           // the info and bestmove lines, in order

    Board board_ = Board::starting_position();
    std::optional<std::string> refusal_;
    std::uint64_t multipv_ = 1;
    std::uint64_t threads_ = 1;
    bool ponder_ = false;
    std::vector<GoRecord> gos_;
    std::vector<std::size_t> running_;  // the searches no command has ended yet
    struct TableRead {
        std::size_t step;
        std::size_t loop_line;  // its first line
        std::string command;
    };
    std::vector<TableRead> table_reads_;
    std::vector<std::string> expected_errors_;
    std::vector<std::string> problems_;
    std::size_t end_ = 0;  // the step of quit or the end of input
    std::size_t perfts_ = 0;
    std::size_t at_end_ = 0;
};

std::string report(std::uint64_t seed, const std::vector<Step>& steps, const Transcript& run,
                   const std::vector<std::string>& problems) {
    constexpr std::size_t MOST_LINES = 400;
    std::string text = "sequence seed " + std::to_string(seed) + " (QUILLMERE_STRESS_SEED=" + std::to_string(seed) +
                       " QUILLMERE_STRESS_COUNT=1 to run it alone)\nproblems:\n";
    for (const auto& problem : problems) {
        text += "  " + problem + "\n";
    }
    text += "sequence:\n";
    for (const auto& step : steps) {
        text += "  " + to_string(step) + "\n";
    }
    text += "standard output (after how many steps each line was read):\n";
    for (std::size_t i = 0; i < std::min(run.output.size(), MOST_LINES); ++i) {
        text += "  " + std::to_string(run.steps_done[i]) + "| " + run.output[i] + "\n";
    }
    text += "standard error:\n";
    const auto errors = lines_of(run.errors);
    for (std::size_t i = 0; i < std::min(errors.size(), MOST_LINES); ++i) {
        text += "  " + errors[i] + "\n";
    }
    return text;
}

}  // namespace

TEST(ThreadedStress, RandomCommandSequencesThroughTheBinary) {
    const Settings s = settings();
    std::cout << "stress seed " << s.seed << ": up to " << s.count << " sequences in " << s.budget.count() << " s"
              << std::endl;
    const auto start = Clock::now();
    std::atomic<unsigned> next{0};
    std::atomic<unsigned> finished{0};
    std::atomic<std::size_t> commands{0};
    std::atomic<std::size_t> searches{0};
    std::mutex failures_mutex;
    std::vector<std::string> failures;
    Tally tally;

    auto worker = [&] {
        while (Clock::now() < start + s.budget) {
            {
                std::lock_guard lock(failures_mutex);
                if (failures.size() >= MAX_FAILURES) {
                    return;
                }
            }
            const unsigned index = next++;
            if (index >= s.count) {
                return;
            }
            const std::uint64_t seed = s.seed + index;
            const auto steps = Generator(seed).sequence();
            const Transcript result = drive(steps, s);
            Checker checker(result, steps);
            const auto problems = checker.problems();
            checker.count(tally);
            if (!problems.empty()) {
                std::lock_guard lock(failures_mutex);
                failures.push_back(report(seed, steps, result, problems));
            }
            for (const auto& step : steps) {
                commands += step.kind == Step::Kind::Send;
                searches += step.kind == Step::Kind::Send && is_go(step.line);
            }
            ++finished;
        }
    };
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < WORKERS; ++i) {
        workers.emplace_back(worker);
    }
    for (auto& w : workers) {
        w.join();
    }
    std::cout << finished << " sequences, " << commands << " commands, " << searches << " gos in "
              << in_ms(Clock::now() - start) << "; of the gos " << tally.text() << std::endl;
    for (const auto& failure : failures) {
        ADD_FAILURE() << failure;
    }
    EXPECT_GT(finished.load(), 0u);
}
