#pragma once

// What a search writes, as a GUI reads it: the info lines of its iterations
// and of its root moves, and the bestmove line; the readers that collect a
// search's output from the engine, and the checks on moves shared by the
// end-to-end tests of analysis, play and threads.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/board.hpp"
#include "engine_process.hpp"

namespace quillmere_test {

// A score as the info line gives it, comparable from the mover's side: a
// mate for the mover beats every centipawn score, a shorter one more; a
// mate against it loses to every one, a longer one less.
struct InfoScore {
    bool mate = false;
    std::int64_t value = 0;  // centipawns, or moves to mate (negative: the mover is mated)
    std::string bound;       // "", "lowerbound" or "upperbound"

    [[nodiscard]] std::int64_t rank() const;
    [[nodiscard]] std::string text() const;  // "cp 35", "mate -2"
};

// An iteration's line: "info depth D seldepth S time T nodes N", "multipv K"
// when several lines are searched, "score cp|mate X" with a bound, then
// "hashfull H nps P tbhits B" and, when there is one, "pv" and its moves.
struct Info {
    unsigned depth = 0;
    unsigned seldepth = 0;
    std::uint64_t time = 0;
    std::uint64_t nodes = 0;
    unsigned multipv = 0;  // 0 when the line has none
    InfoScore score;
    unsigned hashfull = 0;
    std::uint64_t nps = 0;
    std::uint64_t tbhits = 0;
    std::vector<std::string> pv;
};

// A root move's announcement: "info depth D currmove M currmovenumber K".
struct CurrMove {
    unsigned depth = 0;
    std::string move;
    unsigned number = 0;
    std::size_t infos_before = 0;  // iteration lines of the search before it
};

// The blank-separated words of a line; none when a word is empty (blanks
// doubled, leading or trailing).
[[nodiscard]] std::optional<std::vector<std::string>> words_of(std::string_view line);

[[nodiscard]] std::optional<Info> parse_info(std::string_view line);
[[nodiscard]] std::optional<CurrMove> parse_currmove(std::string_view line);

// One search's output: its iteration lines (the final one last), its root
// move lines, and the bestmove line's move and ponder move (empty when none).
struct Search {
    std::vector<Info> infos;
    std::vector<CurrMove> currmoves;
    std::string bestmove;
    std::string ponder;

    // The final info line; an empty one when there was none (already a
    // failure where the lines were read).
    [[nodiscard]] const Info& last() const;
};

// Searches in sanitizer and debug builds are many times slower.
inline constexpr EngineProcess::Duration SEARCH_TIMEOUT{60'000};

// Reads standard output up to the next bestmove into `search`; every line
// before it must be an info line of the search. False (after a failure)
// when no bestmove comes in time.
bool read_search_into(EngineProcess& engine, Search& search, EngineProcess::Duration timeout = SEARCH_TIMEOUT);
[[nodiscard]] Search read_search(EngineProcess& engine, EngineProcess::Duration timeout = SEARCH_TIMEOUT);

// Reads the lines of a running search into `search` until what it has read
// satisfies `until`; fails on a bestmove or anything that is not the
// search's. False when that does not happen in time.
bool read_until(EngineProcess& engine, Search& search, const std::function<bool(const Search&)>& until,
                EngineProcess::Duration timeout = SEARCH_TIMEOUT);
// The same for an iteration line that satisfies `until`.
bool read_until_info(EngineProcess& engine, Search& search, const std::function<bool(const Info&)>& until,
                     EngineProcess::Duration timeout = SEARCH_TIMEOUT);

// Reads a running search's lines for `quiet`: only info lines may come (no
// bestmove, nothing else).
void expect_no_bestmove_for(EngineProcess& engine, Search& search, EngineProcess::Duration quiet);

// The checks every iteration line of a search must pass on its board: a
// legal line, hashfull in range, no tablebase hits (there are none), and
// nodes per second that agree with the nodes and the time.
void expect_sound_info(const Info& info, const quillmere_core::board::Board& board);

// The final line starts with the move played. With the Ponder option on,
// the ponder move is the line's second move where it has one, and is legal
// after the move played where it has none; with the option off there is
// no ponder move.
void expect_consistent_answer(const Search& search, const quillmere_core::board::Board& board, bool ponder = true);

// The legal moves in generation order, as the protocol writes them.
[[nodiscard]] std::vector<std::string> legal_move_texts(const quillmere_core::board::Board& board);
// Whether the moves can be made one after the other from the board.
[[nodiscard]] bool playable(quillmere_core::board::Board board, const std::vector<std::string>& moves);
// The board after the move (which must be legal).
[[nodiscard]] quillmere_core::board::Board after(quillmere_core::board::Board board, std::string_view move);
[[nodiscard]] std::string joined(const std::vector<std::string>& words);
// "position fen F" and the board's moves since it, when it has any.
[[nodiscard]] std::string position_command(std::string_view fen, const std::vector<std::string>& moves = {});

// Nothing is written before the answer to isready.
void expect_quiet(EngineProcess& engine);
// The engine quits with status 0 and has written nothing more on standard
// error (no diagnostics, no sanitizer report).
void expect_clean_quit(EngineProcess& engine);

}  // namespace quillmere_test
