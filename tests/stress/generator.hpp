#pragma once

// Writes the random command sequences of the stress test.

#include "sequence.hpp"

namespace quillmere_stress {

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
    // whose keyword is not among the items yet; none when every keyword is.
    std::optional<std::string> unreadable_item(const std::vector<std::string>& items) {
        static constexpr std::string_view KEYWORDS[] = {"wtime", "btime", "winc",  "binc",
                                                        "movetime", "movestogo", "depth", "nodes"};
        std::vector<std::string_view> absent;
        for (const std::string_view keyword : KEYWORDS) {
            if (std::none_of(items.begin(), items.end(), [&](const auto& item) {
                    return item.starts_with(keyword) && item.size() > keyword.size() && item[keyword.size()] == ' ';
                })) {
                absent.push_back(keyword);
            }
        }
        if (absent.empty()) {
            return std::nullopt;
        }
        return std::string(absent[rng_.below(static_cast<std::uint32_t>(absent.size()))]) + unreadable_value();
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
            if (auto item = unreadable_item(items)) {
                items.push_back(std::move(*item));
            }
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

}  // namespace quillmere_stress
