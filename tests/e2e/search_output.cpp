/*
 * Turns the engine's text output during a search into checked structures and records a gtest
 * failure where the output breaks the expected form. Each line is split into words, and parse_info
 * and parse_currmove walk those words strictly in order, so a missing, misplaced or surplus word
 * rejects the line. The readers pull lines from the engine under one deadline and add them to a
 * Search that the caller owns, which lets one search be read in several stages. The expect
 * functions then compare that Search with a Board, replaying moves on copies of it.
 */
#include "search_output.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "test_support.hpp"

namespace quillmere_test {

// For the last word blank is npos, and substr then takes all that remains. The emptiness test
// comes before the npos test, so "a " yields "a", then an empty word, and is refused; an empty
// line is refused the same way.
std::optional<std::vector<std::string>> words_of(std::string_view line) {
    std::vector<std::string> words;
    while (true) {
        const auto blank = line.find(' ');
        words.emplace_back(line.substr(0, blank));
        if (words.back().empty()) return std::nullopt;
        if (blank == std::string_view::npos) return words;
        line.remove_prefix(blank + 1);
    }
}

namespace {

using quillmere_core::board::Board;

// Reads the words of a line in order.
class WordReader {
public:
    explicit WordReader(std::vector<std::string> words) : words_(std::move(words)) {}

    // Moves on only when the word matches, so a caller can try an optional word and carry on from
    // the same place if it is absent.
    bool key(std::string_view word) {
        if (at_ < words_.size() && words_[at_] == word) {
            ++at_;
            return true;
        }
        return false;
    }
    // The number after the key word.
    std::optional<std::uint64_t> number(std::string_view word) {
        // At most 18 digits keeps the value below the 64-bit limit, so stoull cannot throw. When
        // the key matches but the number is bad, the key stays consumed; "multipv x" therefore
        // leaves x next, and parse_info fails at "score".
        if (!key(word) || at_ >= words_.size() || !is_digits(words_[at_]) || words_[at_].size() > 18) {
            return std::nullopt;
        }
        return std::stoull(words_[at_++]);
    }
    std::optional<std::string> word() {
        if (at_ >= words_.size()) return std::nullopt;
        return words_[at_++];
    }
    [[nodiscard]] bool done() const { return at_ == words_.size(); }
    // Copies the unread words without consuming them; done() is unchanged afterwards.
    [[nodiscard]] std::vector<std::string> rest() const {
        return {words_.begin() + static_cast<std::ptrdiff_t>(at_), words_.end()};
    }

private:
    std::vector<std::string> words_;
    // Index of the next unread word; it never passes words_.size(), which is what done() and
    // rest() rely on.
    std::size_t at_ = 0;
};

}  // namespace

// Mates count inward from a million: mate 1 ranks 999999 and mate 3 ranks 999997, while mate -2
// ranks -999998 and mate -5 ranks -999995. A mate of 0 takes the second branch and ranks lowest,
// at -1000000.
std::int64_t InfoScore::rank() const {
    constexpr std::int64_t MATE = 1'000'000;
    if (!mate) return value;
    return value > 0 ? MATE - value : -MATE - value;
}

std::string InfoScore::text() const { return (mate ? "mate " : "cp ") + std::to_string(value); }

std::optional<Info> parse_info(std::string_view line) {
    const auto words = words_of(line);
    if (!words) return std::nullopt;
    WordReader r(*words);
    Info info;
    if (!r.key("info")) return std::nullopt;
    const auto depth = r.number("depth");
    const auto seldepth = r.number("seldepth");
    const auto time = r.number("time");
    const auto nodes = r.number("nodes");
    if (!depth || !seldepth || !time || !nodes) return std::nullopt;
    info.depth = static_cast<unsigned>(*depth);
    info.seldepth = static_cast<unsigned>(*seldepth);
    info.time = *time;
    info.nodes = *nodes;
    // Optional: without the word nothing is consumed and the field keeps its 0.
    if (const auto multipv = r.number("multipv")) {
        info.multipv = static_cast<unsigned>(*multipv);
    }
    if (!r.key("score")) return std::nullopt;
    const auto kind = r.word();
    const auto value = r.word();
    if (!kind || !value || (*kind != "cp" && *kind != "mate")) return std::nullopt;
    // The sign is taken off first because is_digits is applied to the digits alone. "-35" becomes
    // "35", then -1 * 35; nine digits at most keep stoll in range.
    const bool negative = value->starts_with('-');
    const std::string digits = value->substr(negative ? 1 : 0);
    if (!is_digits(digits) || digits.size() > 9) return std::nullopt;
    info.score.mate = *kind == "mate";
    info.score.value = (negative ? -1 : 1) * std::stoll(digits);
    if (r.key("lowerbound")) info.score.bound = "lowerbound";
    else if (r.key("upperbound")) info.score.bound = "upperbound";
    const auto hashfull = r.number("hashfull");
    const auto nps = r.number("nps");
    const auto tbhits = r.number("tbhits");
    if (!hashfull || !nps || !tbhits) return std::nullopt;
    info.hashfull = static_cast<unsigned>(*hashfull);
    info.nps = *nps;
    info.tbhits = *tbhits;
    // The line may end after tbhits. Otherwise "pv" must follow with at least one move: the second
    // done() runs after the key is consumed, so a bare "pv" is refused.
    if (!r.done()) {
        if (!r.key("pv") || r.done()) return std::nullopt;
        info.pv = r.rest();
        if (!std::all_of(info.pv.begin(), info.pv.end(), [](const std::string& m) { return is_move(m); })) {
            return std::nullopt;
        }
    }
    return info;
}

std::optional<CurrMove> parse_currmove(std::string_view line) {
    const auto words = words_of(line);
    // The full form has exactly seven words, and the reads below consume all of them, so no done()
    // check is needed at the end.
    if (!words || words->size() != 7) return std::nullopt;
    WordReader r(*words);
    if (!r.key("info")) return std::nullopt;
    const auto depth = r.number("depth");
    if (!depth || !r.key("currmove")) return std::nullopt;
    const auto move = r.word();
    const auto number = r.number("currmovenumber");
    if (!move || !is_move(*move) || !number) return std::nullopt;
    // The count of earlier iteration lines is unknown here; take_search_line fills it in.
    return CurrMove{static_cast<unsigned>(*depth), *move, static_cast<unsigned>(*number), 0};
}

const Info& Search::last() const {
    // Static, so the returned reference outlives the call. The other branch refers into infos, and
    // that reference is invalid once a later push_back reallocates.
    static const Info none;
    return infos.empty() ? none : infos.back();
}

namespace {

// Takes one line of a running search into `search`: an iteration line or
// a root move line, or the bestmove (then true). Anything else fails.
bool take_search_line(const std::string& line, Search& search) {
    // A malformed bestmove line also returns true after its failure, so the readers stop there
    // instead of waiting for another; bestmove and ponder then keep their old values.
    if (line.starts_with("bestmove ")) {
        const auto words = words_of(line);
        const bool ponder = words && words->size() == 4 && (*words)[2] == "ponder" && is_move((*words)[3]);
        // Two shapes pass: "bestmove M" and "bestmove M ponder P". M may also be "0000", but P
        // must pass is_move.
        if (!words || (words->size() != 2 && !ponder) ||
            (!is_move((*words)[1]) && (*words)[1] != "0000")) {
            ADD_FAILURE() << "not a bestmove line: " << line;
        } else {
            search.bestmove = (*words)[1];
            search.ponder = ponder ? (*words)[3] : "";
        }
        return true;
    }
    // The order of the two parsers is harmless: a root move line has "currmove" where parse_info
    // demands "seldepth", so it falls through to the second.
    if (const auto info = parse_info(line)) {
        search.infos.push_back(*info);
    } else if (const auto currmove = parse_currmove(line)) {
        search.currmoves.push_back(*currmove);
        search.currmoves.back().infos_before = search.infos.size();
    } else {
        // Returning false after the failure keeps the reader going, so one stray line does not
        // hide the rest of the search.
        ADD_FAILURE() << "not a line of the search: " << line;
    }
    return false;
}

EngineProcess::Duration left_until(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<EngineProcess::Duration>(deadline - std::chrono::steady_clock::now());
    // A deadline already passed gives a wait of zero, not a negative one.
    return std::max(left, EngineProcess::Duration{0});
}

}  // namespace

bool read_search_into(EngineProcess& engine, Search& search, EngineProcess::Duration timeout) {
    // Fixed once for the whole search, so a steady stream of info lines cannot extend the timeout.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        const auto line = engine.read_line(left_until(deadline));
        if (!line) {
            ADD_FAILURE() << "no bestmove within " << timeout.count() << " ms";
            return false;
        }
        if (take_search_line(*line, search)) {
            // Counts iterations gathered by earlier calls on the same Search too, so a stop right
            // after read_until still passes.
            if (search.infos.empty()) ADD_FAILURE() << "no info line before " << *line;
            return true;
        }
    }
}

Search read_search(EngineProcess& engine, EngineProcess::Duration timeout) {
    Search search;
    // The result can be dropped because a timeout has already recorded a failure; the caller then
    // gets whatever was read.
    read_search_into(engine, search, timeout);
    return search;
}

bool read_until(EngineProcess& engine, Search& search, const std::function<bool(const Search&)>& until,
                EngineProcess::Duration timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        const auto line = engine.read_line(left_until(deadline));
        if (!line) {
            ADD_FAILURE() << "the awaited line did not come within " << timeout.count() << " ms";
            return false;
        }
        if (take_search_line(*line, search)) {
            ADD_FAILURE() << "the search answered before it was told to: " << *line;
            return false;
        }
        // Tested only after a line has been taken, so a condition that already holds on entry
        // still needs one more line.
        if (until(search)) return true;
    }
}

bool read_until_info(EngineProcess& engine, Search& search, const std::function<bool(const Info&)>& until,
                     EngineProcess::Duration timeout) {
    // Iterations read before this call do not count. Comparing sizes also keeps a root move line
    // from testing the same last iteration again.
    std::size_t seen = search.infos.size();
    return read_until(
        engine, search,
        [&](const Search& s) {
            const bool fresh = s.infos.size() > seen;
            seen = s.infos.size();
            return fresh && until(s.infos.back());
        },
        timeout);
}

void expect_no_bestmove_for(EngineProcess& engine, Search& search, EngineProcess::Duration quiet) {
    const auto deadline = std::chrono::steady_clock::now() + quiet;
    // Running out of lines is the successful end here, unlike in the other readers.
    while (const auto line = engine.read_line(left_until(deadline))) {
        if (take_search_line(*line, search)) {
            ADD_FAILURE() << "the search answered before it was told to: " << *line;
            return;
        }
    }
}

void expect_sound_info(const Info& info, const Board& board) {
    EXPECT_TRUE(playable(board, info.pv)) << joined(info.pv);
    EXPECT_LE(info.hashfull, 1000u);
    EXPECT_EQ(info.tbhits, 0u);
    // The speed and the time come from one reading of the clock; the time
    // is in whole milliseconds, so the speed lies between the two rates.
    if (info.time > 0) {
        // The extra 1 on each side absorbs integer rounding. With 5000 nodes in 2 ms, nps may be
        // at most 2500001 and at least 1666665, the latter from 5000000 / 3.
        EXPECT_LE(info.nps, info.nodes * 1000 / info.time + 1) << info.nodes << " nodes in " << info.time << " ms";
        EXPECT_GE(info.nps + 1, info.nodes * 1000 / (info.time + 1))
            << info.nodes << " nodes in " << info.time << " ms";
    } else {
        // A time of 0 means under a millisecond, so the rate is either given as 0 or is at least
        // nodes * 1000.
        EXPECT_TRUE(info.nps == 0 || info.nps >= info.nodes * 1000) << info.nps;
    }
}

void expect_consistent_answer(const Search& search, const Board& board, bool ponder) {
    // The ASSERT checks leave this function on failure; the one on pv below must precede front(),
    // and it also catches a Search without iterations.
    ASSERT_TRUE(playable(board, {search.bestmove})) << search.bestmove << " in " << board.fen();
    const Info& line = search.last();
    expect_sound_info(line, board);
    ASSERT_FALSE(line.pv.empty());
    EXPECT_EQ(line.pv.front(), search.bestmove) << joined(line.pv);
    if (!ponder) {
        EXPECT_EQ(search.ponder, "");
    } else if (line.pv.size() >= 2) {
        EXPECT_EQ(search.ponder, line.pv[1]) << joined(line.pv);
    } else if (!search.ponder.empty()) {
        // A one-move line cannot confirm the ponder move, so legality after bestmove is the only
        // test, and having none is accepted.
        EXPECT_TRUE(playable(board, {search.bestmove, search.ponder})) << search.ponder;
    }
}

std::vector<std::string> legal_move_texts(const Board& board) {
    std::vector<std::string> texts;
    for (const auto move : board.legal_moves()) {
        texts.push_back(quillmere_core::board::to_string(move.to_uci()));
    }
    return texts;
}

// The board is a by-value copy, so the caller's stays as it was. Each push_uci advances it for the
// next move, the first refusal ends the walk, and an empty list is playable.
bool playable(Board board, const std::vector<std::string>& moves) {
    return std::all_of(moves.begin(), moves.end(), [&](const std::string& m) { return bool(board.push_uci(m)); });
}

Board after(Board board, std::string_view move) {
    if (!board.push_uci(move)) ADD_FAILURE() << move << " is not legal in " << board.fen();
    return board;
}

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    // Every word gets a leading blank, the first included; position_command relies on this to
    // separate "moves" from the first move.
    for (const auto& w : words) text += " " + w;
    return text;
}

std::string position_command(std::string_view fen, const std::vector<std::string>& moves) {
    std::string line = "position fen " + std::string(fen);
    if (!moves.empty()) line += " moves" + joined(moves);
    return line;
}

void expect_quiet(EngineProcess& engine) {
    engine.send("isready");
    // Equality with a one-element list makes any line ahead of "readyok" fail the check.
    EXPECT_EQ(engine.read_until("readyok", SEARCH_TIMEOUT), std::vector<std::string>{"readyok"});
}

void expect_clean_quit(EngineProcess& engine) {
    engine.send("quit");
    EXPECT_EQ(engine.wait(SEARCH_TIMEOUT), 0);
    // Read after the wait, so that errors written while quitting are included.
    EXPECT_EQ(engine.read_all_errors(), "");
}

}  // namespace quillmere_test
