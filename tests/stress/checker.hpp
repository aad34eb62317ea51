#pragma once

// Replays a sequence on a model of the engine and lists where what the
// engine printed departs from it.

#include "driver.hpp"
#include "sequence.hpp"

namespace quillmere_stress {

// ---------------------------------------------------------------- checking

// Words separated by single blanks, none at either end.
inline bool single_spaced(std::string_view line) {
    return !line.empty() && line.front() != ' ' && line.back() != ' ' && line.find("  ") == std::string_view::npos;
}

// The text form of a score: "+0.35", "-1.20", "+M3", "-inf".
inline bool is_score(std::string_view text) {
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
inline bool is_entry_depth(std::string_view line) { return line.starts_with("depth=") && is_digits(line.substr(6)); }
inline bool is_entry_score(std::string_view line) {
    const auto blank = line.rfind(' ');
    if (!line.starts_with("score=") || blank == std::string_view::npos) {
        return false;
    }
    const auto flag = line.substr(blank + 1);
    return is_score(line.substr(6, blank - 6)) && (flag == "Exact" || flag == "Lowerbound" || flag == "Upperbound");
}
inline bool is_entry_move(std::string_view line) {
    return line.starts_with("best_move=") && (is_move(line.substr(10)) || line.substr(10) == "<none>");
}

inline bool is_identification(std::string_view line) {
    return line.starts_with("id name Quillmere (rev ") && line.ends_with(")");
}

inline bool is_bench_line(std::string_view line) {
    const auto w = words_of(line);
    return single_spaced(line) && w.size() == 8 && w[0] == "info" && w[1] == "string" && w[2] == "nodes" &&
           is_digits(w[3]) && w[4] == "time" && is_digits(w[5]) && w[6] == "nps" && is_digits(w[7]);
}

inline std::optional<std::uint64_t> read_number(std::string_view text) {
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

inline std::optional<BestMove> parse_bestmove(std::string_view line) {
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
inline std::optional<Info> parse_info(std::string_view line) {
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
inline std::optional<std::string> first_illegal(Board board, const std::vector<std::string>& moves) {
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
            expect(command, "option name UCI_LimitStrength type check default false");
            expect(command, "option name UCI_Elo type spin default 1500 min 1100 max 2150");
            expect(command, "option name Skill Level type spin default 20 min 0 max 20");
            expect(command, "option name UCI_ShowWDL type check default false");
            expect(command, "option name UCI_AnalyseMode type check default false");
            expect(command, "option name UCI_Opponent type string default <empty>");
            expect(command, "option name Debug Log File type string default <empty>");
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

}  // namespace quillmere_stress
