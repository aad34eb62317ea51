// Drives the real binary with thousands of random but well-formed command
// sequences, each against a fresh engine process, and checks everything it
// prints against a board kept alongside with the board library: no crash or
// hang, every isready answered, one legal bestmove per search, no stray or
// malformed line on either stream.
//
// Every sequence has a seed of its own and is printed in full when it
// fails. QUILLMERE_STRESS_SEED=S QUILLMERE_STRESS_COUNT=1 runs the sequence
// of seed S alone; QUILLMERE_STRESS_SECONDS bounds the run.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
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
#include "test_support.hpp"

namespace {

using quillmere_core::board::Board;
using quillmere_test::EngineProcess;
using quillmere_test::TestRng;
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
// search started so far has printed its bestmove, or the end of input.
struct Step {
    enum class Kind { Send, Pause, AwaitSearches, CloseInput };
    Kind kind;
    std::string line = {};
    unsigned ms = 0;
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

std::vector<std::string> legal_move_texts(const Board& board) {
    std::vector<std::string> texts;
    for (const auto move : board.legal_moves()) {
        texts.push_back(quillmere_core::board::to_string(move.to_uci()));
    }
    return texts;
}

// ---------------------------------------------------------------- sequences

// Writes a random sequence. Every search it starts is short; one that only
// `stop` can end is followed within a few commands (and a few hundred
// milliseconds) by a command that stops it.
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
    bool chance(unsigned percent) { return rng_.below(100) < percent; }
    unsigned between(unsigned low, unsigned high) { return low + rng_.below(high - low + 1); }
    std::string number(unsigned low, unsigned high) { return std::to_string(between(low, high)); }

    void send(std::string line) { steps_.push_back({Step::Kind::Send, std::move(line)}); }

    void pause() {
        const unsigned roll = rng_.below(100);
        if (roll >= 65) {
            steps_.push_back({Step::Kind::Pause, "", roll < 90 ? between(1, 5) : between(6, 50)});
        }
    }

    // A command that ends every search that has no limit of its own.
    void stopping(std::string line) {
        send(std::move(line));
        stop_in_.reset();
    }

    // One command; false when it ends the sequence.
    bool command() {
        const unsigned roll = rng_.below(100);
        if (roll < 14) {
            position();
        } else if (roll < 34) {
            go();
        } else if (roll < 42) {
            stopping("stop");
        } else if (roll < 50) {
            send("isready");
        } else if (roll < 52) {
            rarity();
        } else if (roll < 55) {
            new_game();
        } else if (roll < 61) {
            set_hash();
        } else if (roll < 66) {
            stopping("ttentry");
        } else if (roll < 71) {
            stopping("getpv");
        } else if (roll < 75) {
            send("d");
        } else if (roll < 79) {
            send("eval");
        } else if (roll < 86) {
            make_move();
        } else if (roll < 89) {
            stopping(chance(70) ? "makemove" : "m");
        } else if (roll < 94) {
            send(chance(70) ? "undomove" : "u");
            board_.pop_move();
        } else if (roll < 98) {
            if (stop_in_) {
                stopping("stop");
            }
            steps_.push_back({Step::Kind::AwaitSearches});
        } else {
            end();
            return false;
        }
        return true;
    }

    // A command that stops an unlimited search; false when it ends the
    // sequence.
    bool stopper() {
        switch (rng_.below(10)) {
            case 0: new_game(); break;
            case 1: stopping("ttentry"); break;
            case 2: stopping("getpv"); break;
            case 3: stopping("makemove"); break;
            case 4: stopping("setoption name Hash value " + number(1, 64)); break;
            case 5: end(); return false;
            default: stopping("stop");
        }
        return true;
    }

    // Commands that do little here: the identification, two that change
    // nothing, and a short benchmark, which stops every search first.
    void rarity() {
        switch (rng_.below(4)) {
            case 0: send("uci"); break;
            case 1: send("ponderhit"); break;
            case 2: send("debug on"); break;
            default: stopping("bench depth 1");
        }
    }

    void new_game() {
        stopping("ucinewgame");
        board_ = Board::starting_position();
    }

    void set_hash() {
        switch (rng_.below(8)) {
            case 0: send("setoption name Hash value 0"); break;
            case 1: send("setoption name Hash value 131073"); break;
            case 2: send("setoption name Hash value x"); break;
            case 3: send("setoption name Hash value"); break;
            case 4: send("setoption name Hash"); break;
            default: stopping("setoption name Hash value " + number(1, 64));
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

    // startpos or a FEN, then usually legal moves with the odd illegal one,
    // which the engine skips.
    void position() {
        std::string line = "position ";
        const unsigned roll = rng_.below(100);
        if (roll < 5) {
            // The start position for the third time: a draw at the root.
            const std::string moves = "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8";
            board_ = Board::starting_position();
            for (const auto& move : words_of(moves)) {
                board_.push_uci(move);
            }
            send(line + "startpos moves " + moves);
            return;
        }
        if (roll < 10) {
            // The engine keeps its board and ignores the moves.
            send(line + "fen " + std::string(BAD_FENS[rng_.below(std::size(BAD_FENS))]) + " moves e2e4");
            return;
        }
        Board board;
        if (roll < 30) {
            line += "startpos";
            board = Board::starting_position();
        } else {
            const std::string_view fen = roll < 75
                ? quillmere_test::BENCH_FENS[rng_.below(quillmere_test::BENCH_FENS.size())]
                : SPECIAL_FENS[rng_.below(std::size(SPECIAL_FENS))];
            line += "fen " + std::string(fen);
            board = quillmere_test::parse_fen_or_die(fen);
        }
        if (chance(70)) {
            line += " moves";
            const unsigned count = chance(10) ? between(13, 40) : between(1, 12);
            for (unsigned n = 0; n < count; ++n) {
                auto move = chance(8) ? std::optional(random_move_text()) : random_legal_move(board);
                if (!move) {
                    break;
                }
                line += ' ' + *move;
                board.push_uci(*move);
            }
        }
        board_ = std::move(board);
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

    // Clock items, some of them negative (a used-up clock, read as zero);
    // any of them makes a time control.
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

    struct UnreadableItem {
        std::string text;
        bool limits;  // a depth or node count
        bool times;   // a time or a move count
    };

    // A go parameter with a value that does not read (or none at all),
    // whose keyword is not among the items yet.
    UnreadableItem unreadable_item(const std::vector<std::string>& items) {
        static constexpr std::string_view KEYWORDS[] = {"wtime", "btime", "winc",  "binc",
                                                        "movetime", "movestogo", "depth", "nodes"};
        static constexpr std::string_view VALUES[] = {"100.5", "1e3", "-1", "+2", "x", "9999999999999999999999", ""};
        std::string_view keyword;
        do {
            keyword = KEYWORDS[rng_.below(std::size(KEYWORDS))];
        } while (std::any_of(items.begin(), items.end(), [&](const auto& item) {
            return item.starts_with(keyword) && item.size() > keyword.size() && item[keyword.size()] == ' ';
        }));
        const std::string_view value = VALUES[rng_.below(std::size(VALUES))];
        const bool count = keyword == "depth" || keyword == "nodes";
        return {std::string(keyword) + (value.empty() ? "" : " ") + std::string(value), count, !count};
    }

    // `go` with any mix of limits, in any order.
    void go() {
        std::vector<std::string> items;
        bool limited = false;  // something other than `stop` ends the search
        if (chance(30)) {
            items.push_back("depth " + number(chance(5) ? 0 : 1, 6));
            limited = true;
        }
        if (chance(15)) {
            items.push_back("nodes " + number(0, chance(20) ? 20 : 5000));
            limited = true;
        }
        bool timed = false;
        if (chance(15)) {
            items.push_back(std::string("movetime ") + (chance(5) ? "-" : "") + number(0, 30));
            timed = true;
        }
        if (chance(30)) {
            clocks(items);
            timed = true;
        }
        const bool infinite = chance(10);
        if (infinite) {
            items.push_back("infinite");
        }
        if (chance(10)) {
            items.push_back("ponder");
        }
        if (chance(5)) {
            if (const auto move = random_legal_move(board_)) {
                items.push_back("searchmoves " + *move);
            }
        }
        if (chance(3)) {
            items.push_back("mate " + number(1, 5));
        }
        if (chance(8)) {
            // Read as the most cautious limit, so the search ends by itself
            // (a move count that does not read leaves a clock of its own).
            const auto item = unreadable_item(items);
            limited = limited || item.limits;
            timed = timed || item.times;
            items.push_back(item.text);
        }
        for (std::size_t i = items.size(); i > 1; --i) {
            std::swap(items[i - 1], items[rng_.below(static_cast<std::uint32_t>(i))]);
        }
        std::string line = "go";
        for (const auto& item : items) {
            line += ' ' + item;
        }
        send(line);
        if (!limited && (infinite || !timed) && !stop_in_) {
            stop_in_ = between(0, 3);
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
            if (stop_in_) {
                stopping("stop");
            }
            steps_.push_back({Step::Kind::AwaitSearches});
        }
        end();
    }

    TestRng rng_;
    Board board_ = Board::starting_position();  // the engine's board, as far as known here
    std::optional<unsigned> stop_in_;            // commands left before an unlimited search must stop
    std::vector<Step> steps_;
};

// ---------------------------------------------------------------- running

// What the engine did with a sequence.
struct Transcript {
    std::vector<std::string> output;    // standard output, line by line
    std::vector<std::size_t> gos_sent;  // per output line: the gos sent before it was read
    bool output_complete = true;        // the output ends with a line end
    std::string errors;                 // standard error
    std::optional<int> status;
    std::size_t steps_taken = 0;        // all of them, unless a hang cut the sequence short
    std::vector<std::string> problems;  // hangs and late answers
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
    std::size_t gos = 0;
    std::size_t bestmoves = 0;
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
        run.gos_sent.push_back(gos);
    };
    // Takes output lines until `done` holds (true) or until the time or
    // the output runs out (false).
    auto read_until = [&](Clock::time_point until, const std::function<bool()>& done) {
        while (!done()) {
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
                gos += reading && is_go(step.line);
                reading = reading && step.line != "quit";
                engine.send(step.line);
                break;
            case Step::Kind::Pause:
                read_until(Clock::now() + milliseconds(step.ms), [] { return false; });
                break;
            case Step::Kind::AwaitSearches:
                if (!read_until(std::min(deadline, Clock::now() + settings.answer_bound),
                                [&] { return bestmoves >= gos; })) {
                    run.problems.push_back("only " + std::to_string(bestmoves) + " bestmoves for " +
                                           std::to_string(gos) + " gos after " + in_ms(settings.answer_bound));
                }
                break;
            case Step::Kind::CloseInput:
                engine.close_input();
                break;
        }
        if (!run.problems.empty()) {
            break;
        }
        ++run.steps_taken;
    }
    engine.close_input();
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

using quillmere_test::is_digits;
using quillmere_test::is_move;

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

bool is_bestmove(std::string_view line) {
    const auto words = words_of(line);
    return single_spaced(line) && words.size() == 2 && words[0] == "bestmove" &&
           (is_move(words[1]) || words[1] == "0000");
}

// What an info line of the engine says about the search.
struct Info {
    unsigned long depth;
    std::string pv;  // the moves, blank-separated
};

// "info depth D seldepth S time T nodes N score cp|mate V hashfull H tbhits B"
// and, unless empty, "pv" with the moves.
std::optional<Info> parse_info(std::string_view line) {
    const auto w = words_of(line);
    if (!single_spaced(line) || w.size() < 16 || w[0] != "info" || w[1] != "depth" || w[3] != "seldepth" ||
        w[5] != "time" || w[7] != "nodes" || w[9] != "score" || (w[10] != "cp" && w[10] != "mate") ||
        w[12] != "hashfull" || w[14] != "tbhits") {
        return std::nullopt;
    }
    const std::string_view score = w[11];
    const std::string_view numbers[] = {w[2], w[4], w[6], w[8], score.substr(score.starts_with('-')), w[13], w[15]};
    for (const std::string_view number : numbers) {
        if (!is_digits(number)) {
            return std::nullopt;
        }
    }
    if (w[13].size() > 4 || std::stoul(w[13]) > 1000 || (w.size() > 16 && (w[16] != "pv" || w.size() == 17))) {
        return std::nullopt;
    }
    Info info{std::stoul(w[2]), ""};
    for (std::size_t i = 17; i < w.size(); ++i) {
        if (!is_move(w[i])) {
            return std::nullopt;
        }
        info.pv += w[i] + ' ';
    }
    return info;
}

constexpr std::string_view NO_ROOT_MOVE = "Search did not return root best move, engine is probably going to blunder!";
constexpr std::string_view NO_MOVE = "Engine did not return a move!";

// The moves of a space-separated list, made one after another on the board;
// the first that is not legal, if any.
std::optional<std::string> first_illegal(Board board, std::string_view moves) {
    for (const auto& move : words_of(moves)) {
        const auto legal = legal_move_texts(board);
        if (std::find(legal.begin(), legal.end(), move) == legal.end()) {
            return move;
        }
        board.push_uci(move);
    }
    return std::nullopt;
}

// A search as the engine saw it at its `go`.
struct GoRecord {
    Board board;
    std::optional<unsigned long> depth;
    // Whether the root yields no move of its own, which makes the driver
    // fall back to its first legal move (or none).
    bool no_root_move() const {
        return board.halfmove_clock >= 100 || board.current_position_repeated_at_least(2) ||
               board.legal_moves().empty();
    }
};

// The output of one search: its info lines and, unless it was cut off by
// the end, its bestmove.
struct SearchOutput {
    std::vector<std::string> infos;
    std::optional<std::string> bestmove;
    std::size_t gos_sent = 0;  // gos sent before its first line was read
};

// Why this output cannot be the answer to that go, if it cannot.
std::optional<std::string> mismatch(const SearchOutput& search, const GoRecord& go) {
    for (const auto& info : search.infos) {
        const Info parsed = *parse_info(info);
        if (go.depth && parsed.depth > std::max(*go.depth, 2ul)) {
            return "\"" + info + "\" goes beyond depth " + std::to_string(*go.depth);
        }
        if (const auto move = first_illegal(go.board, parsed.pv)) {
            return "\"" + info + "\": " + *move + " is not legal";
        }
    }
    if (!search.bestmove) {
        return std::nullopt;
    }
    const auto legal = legal_move_texts(go.board);
    const std::string move = search.bestmove->substr(9);
    if (move == "0000" ? !legal.empty() : std::find(legal.begin(), legal.end(), move) == legal.end()) {
        return "\"" + *search.bestmove + "\" in " + go.board.fen() + " (" + std::to_string(legal.size()) +
               " legal moves)";
    }
    return std::nullopt;
}

// Replays a sequence on a model board and compares what the engine printed
// with it. The command loop's own lines come in command order; the lines of
// the searches come between them wherever they happen to be written.
class Checker {
public:
    explicit Checker(const Transcript& run) : run_(run) {
        for (std::size_t i = 0; i < run.output.size(); ++i) {
            const std::string& line = run.output[i];
            const bool info = line.starts_with("info") && !line.starts_with("info string ");
            if (!info && !line.starts_with("bestmove")) {
                loop_lines_.push_back(line);
                continue;
            }
            if (info ? !parse_info(line) : !is_bestmove(line)) {
                fail("malformed line \"" + line + "\"");
                continue;
            }
            if (searches_.empty() || searches_.back().bestmove) {
                searches_.push_back(SearchOutput{{}, std::nullopt, run.gos_sent[i]});
            }
            if (info) {
                searches_.back().infos.push_back(line);
            } else {
                searches_.back().bestmove = line;
            }
        }
    }

    std::vector<std::string> problems(const std::vector<Step>& steps) {
        problems_.insert(problems_.end(), run_.problems.begin(), run_.problems.end());
        if (run_.status && *run_.status != 0) {
            fail("exit status " + std::to_string(*run_.status));
        }
        if (!run_.output_complete) {
            fail("standard output ends inside a line");
        }
        for (std::size_t i = 0; i < run_.steps_taken; ++i) {
            if (steps[i].kind == Step::Kind::Send && !replay(steps[i].line)) {
                break;
            }
        }
        if (!lost_ && next_ < loop_lines_.size()) {
            fail("unexpected line \"" + loop_lines_[next_] + "\"");
        }
        check_searches();
        check_errors();
        return problems_;
    }

private:
    void fail(std::string problem) { problems_.push_back(std::move(problem)); }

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

    void make(const std::string& command, const std::string& move) {
        if (!board_.push_uci(move)) {
            expect(command, "Move " + move + " was invalid");
        }
    }

    // One command; false once the engine stops reading.
    bool replay(const std::string& command) {
        const auto words = words_of(command);
        const std::string& verb = words.front();
        if (verb == "quit") {
            return false;
        } else if (verb == "isready") {
            expect(command, "readyok");
        } else if (verb == "position") {
            position(words);
        } else if (verb == "go") {
            go(words);
        } else if (verb == "uci") {
            expect_that(command, is_identification, "id name Quillmere (rev ...)");
            expect(command, "id author Korvald");
            expect(command, "option name Hash type spin default 32 min 1 max 131072");
            expect(command, "option name Threads type spin default 1 min 1 max 1");
            expect(command, "option name UCI_Chess960 type check default false");
            expect(command, "uciok");
        } else if (verb == "bench") {
            expect_that(command, is_bench_line, "info string nodes N time T nps P");
        } else if (verb == "ucinewgame") {
            board_ = Board::starting_position();
        } else if (verb == "setoption") {
            set_option(command);
        } else if (verb == "d") {
            for (const auto& line : lines_of(quillmere_core::board::to_string(board_))) {
                expect(command, line);
            }
            expect(command, "FEN: " + board_.fen());
            expect(command, quillmere_core::board::debug_string(board_.zobrist_hash));
        } else if (verb == "ttentry") {
            expect(command, "TT entry for " + quillmere_core::board::debug_string(board_.zobrist_hash) + ":");
            if (const auto* line = next_line(command); line && *line != "<none>") {
                if (!is_entry_depth(*line)) {
                    off_track(command, *line, "<none> or depth=N");
                }
                expect_that(command, is_entry_score, "score=S FLAG");
                expect_that(command, is_entry_move, "best_move=M");
            }
        } else if (verb == "getpv") {
            if (const auto* line = next_line(command); line) {
                if (!line->starts_with("PV:")) {
                    off_track(command, *line, "PV: ...");
                } else if (const auto move = first_illegal(board_, line->substr(3))) {
                    fail("\"" + *line + "\": " + *move + " is not legal in " + board_.fen());
                }
            }
        } else if (verb == "eval") {
            expect_that(command, is_score, "a score");
        } else if (verb == "makemove" || verb == "m") {
            if (words.size() > 1) {
                make(command, words[1]);
            } else if (const auto* line = next_line(command); line && *line != "No best move found in TT") {
                constexpr std::string_view FROM_TT = "Using best move from TT: ";
                if (line->starts_with(FROM_TT)) {
                    make(command, line->substr(FROM_TT.size()));
                } else {
                    off_track(command, *line, "a move from the table or none");
                }
            }
        } else if (verb == "undomove" || verb == "u") {
            if (const auto undone = board_.pop_move()) {
                expect(command, "Undid move " + quillmere_core::board::to_string(undone.move().to_uci()));
            }
        }
        return true;
    }

    // The generated gos name each parameter at most once and hold no
    // other words, so each value is the word after its keyword, unless
    // that is a keyword itself or the line ends. One that does not read is
    // reported: a time as read as 0, a count as 1, a move count ignored.
    void go(const std::vector<std::string>& words) {
        static constexpr std::string_view KEYWORDS[] = {"searchmoves", "ponder", "wtime", "btime", "winc",
                                                        "binc", "movestogo", "depth", "nodes", "mate",
                                                        "movetime", "infinite", "perft"};
        const auto is_keyword = [](std::string_view word) {
            return std::find(std::begin(KEYWORDS), std::end(KEYWORDS), word) != std::end(KEYWORDS);
        };
        const auto is_time = [](std::string_view w) {
            return w == "wtime" || w == "btime" || w == "winc" || w == "binc" || w == "movetime";
        };
        GoRecord record{board_, std::nullopt};
        for (std::size_t i = 1; i < words.size(); ++i) {
            const std::string& keyword = words[i];
            if (!is_keyword(keyword) || keyword == "searchmoves" || keyword == "ponder" || keyword == "infinite") {
                continue;
            }
            const bool given = i + 1 < words.size() && !is_keyword(words[i + 1]);
            const std::string value = given ? words[++i] : "";
            // The generated numbers are small, well inside every width.
            const bool signed_digits = value.starts_with('-') || value.starts_with('+');
            const bool reads = value.size() < 10 && is_digits(is_time(keyword) && signed_digits ? value.substr(1) : value);
            if (!reads) {
                expected_errors_.push_back("Could not read go value: " + keyword +
                                           (given ? " " + value : " without a value") +
                                           (keyword == "movestogo" ? " (ignored)"
                                                                   : is_time(keyword) ? " (read as 0)" : " (read as 1)"));
            }
            if (keyword == "depth") {
                record.depth = reads ? std::stoul(value) : 1;
            }
        }
        gos_.push_back(std::move(record));
    }

    void position(const std::vector<std::string>& words) {
        if (words[1] == "fen") {
            std::string fen = words[2];
            for (int i = 3; i < 8; ++i) {
                fen += ' ' + words[i];
            }
            auto parsed = Board::try_parse_fen(fen);
            if (!parsed) {
                expected_errors_.push_back("Could not parse fen: " + fen + " (" + parsed.error().text() + ")");
                return;
            }
            board_ = std::move(parsed).value();
        } else {
            board_ = Board::starting_position();
        }
        const auto moves = std::find(words.begin(), words.end(), "moves");
        for (auto move = moves == words.end() ? moves : moves + 1; move != words.end(); ++move) {
            if (!board_.push_uci(*move)) {
                expected_errors_.push_back("Invalid move received: " + *move);
            }
        }
    }

    void set_option(const std::string& command) {
        constexpr std::string_view WITH_VALUE = "setoption name Hash value";
        if (!command.starts_with(WITH_VALUE)) {
            expected_errors_.push_back("Could not parse None as usize");
            return;
        }
        const std::string value = command.size() > WITH_VALUE.size() ? command.substr(WITH_VALUE.size() + 1) : "";
        if (value.empty() || !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            expected_errors_.push_back("Could not parse Some(\"" + value + "\") as usize");
        } else if (const auto megabytes = std::stoull(value); megabytes < 1 || megabytes > 131072) {
            expected_errors_.push_back("Invalid value for Hash: " + value + " (min=1, max=131072)");
        }
    }

    // Gives every search output a go of its own that it answers. Searches
    // run one at a time, nearly always in the order of their gos, but a
    // younger search whose thread takes the lock first runs first.
    void check_searches() {
        std::vector<std::optional<std::size_t>> answered_by(gos_.size());
        std::function<bool(std::size_t, std::vector<bool>&)> assign = [&](std::size_t s, std::vector<bool>& tried) {
            for (std::size_t g = 0; g < std::min(searches_[s].gos_sent, gos_.size()); ++g) {
                if (tried[g] || mismatch(searches_[s], gos_[g])) {
                    continue;
                }
                tried[g] = true;
                if (!answered_by[g] || assign(*answered_by[g], tried)) {
                    answered_by[g] = s;
                    return true;
                }
            }
            return false;
        };
        for (std::size_t s = 0; s < searches_.size(); ++s) {
            std::vector<bool> tried(gos_.size());
            if (assign(s, tried)) {
                continue;
            }
            const std::string what = searches_[s].bestmove.value_or("search output without a bestmove");
            if (s >= gos_.size()) {
                fail("\"" + what + "\" answers no go: " + std::to_string(gos_.size()) + " gos only");
            } else {
                fail("\"" + what + "\" (search " + std::to_string(s + 1) + ") answers no go; against go " +
                     std::to_string(s + 1) + ": " + mismatch(searches_[s], gos_[s]).value_or("sent too late"));
            }
            return;
        }
    }

    // The command loop's messages in command order; the searches' own ones
    // only where a search had no move to play.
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
        // Both messages come before every null bestmove; a search cut off
        // by quit may have written them but not its bestmove.
        const auto completed =
            std::count_if(searches_.begin(), searches_.end(), [](const auto& s) { return s.bestmove.has_value(); });
        const auto null_moves = std::count_if(searches_.begin(), searches_.end(),
                                              [](const auto& s) { return s.bestmove == "bestmove 0000"; });
        const auto could_lack_root_move =
            std::count_if(gos_.begin(), gos_.end(), [](const auto& go) { return go.no_root_move(); });
        const bool cut_off = completed < static_cast<std::ptrdiff_t>(gos_.size());
        if (no_move < null_moves || no_move > null_moves + cut_off) {
            fail(std::to_string(no_move) + " times \"" + std::string(NO_MOVE) + "\" for " +
                 std::to_string(null_moves) + " null bestmoves");
        }
        if (no_root_move < null_moves || no_root_move > could_lack_root_move) {
            fail(std::to_string(no_root_move) + " times \"" + std::string(NO_ROOT_MOVE) + "\", expected " +
                 std::to_string(null_moves) + " to " + std::to_string(could_lack_root_move));
        }
    }

    const Transcript& run_;
    std::vector<std::string> loop_lines_;
    std::size_t next_ = 0;
    bool lost_ = false;
    std::vector<SearchOutput> searches_;
    Board board_ = Board::starting_position();
    std::vector<GoRecord> gos_;
    std::vector<std::string> expected_errors_;
    std::vector<std::string> problems_;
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
    text += "standard output:\n";
    for (std::size_t i = 0; i < std::min(run.output.size(), MOST_LINES); ++i) {
        text += "  " + run.output[i] + "\n";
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
            const auto problems = Checker(result).problems(steps);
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
              << in_ms(Clock::now() - start) << std::endl;
    for (const auto& failure : failures) {
        ADD_FAILURE() << failure;
    }
    EXPECT_GT(finished.load(), 0u);
}
