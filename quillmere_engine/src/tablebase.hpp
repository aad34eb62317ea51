#pragma once

// Syzygy endgame tablebases, probed through the Fathom library.
//
// The tables are process-wide, as the library keeps them: `load` replaces
// whatever was loaded before. Every file is checked before the library sees
// it (tablebase_file.hpp) and only sound files are offered to it, through a
// private folder of links, so a missing, cut-short or damaged file is simply
// a table the engine does without.
//
// Threads: `probe_wdl` may run on any number of threads at once; `probe_root`
// too (root probes take turns on a lock). `load` must not run while a probe
// is in progress: the engine loads between searches.
//
// Built without Fathom (QUILLMERE_SYZYGY undefined), `load` reports that
// tablebase support is missing and every probe answers none.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/board.hpp"
#include "board/move_repr.hpp"
#include "score.hpp"
#include "search_limits.hpp"

namespace quillmere_engine::tablebase {

using quillmere_core::board::Board;
using quillmere_core::board::Move;

// Whether tablebase support was built in.
[[nodiscard]] bool available();

// A position's value for the side to move with perfect play. A cursed win is
// a win that takes more than 50 moves without a capture or pawn move (a draw
// under the 50-move rule); a blessed loss is its other side.
enum class Wdl : std::int8_t { Loss = -2, BlessedLoss = -1, Draw = 0, CursedWin = 1, Win = 2 };

// The same result seen by the other side.
[[nodiscard]] constexpr Wdl operator-(Wdl wdl) { return static_cast<Wdl>(-static_cast<std::int8_t>(wdl)); }

// "loss", "blessed loss", "draw", "cursed win", "win".
[[nodiscard]] std::string_view to_string(Wdl wdl);

// What a load found.
struct LoadResult {
    std::uint32_t tables = 0;      // WDL tables the library answers for
    std::uint32_t dtz_tables = 0;  // DTZ tables among the sound files
    std::uint32_t largest = 0;     // most pieces in a loaded table; 0 when none is
    // One sentence per folder that does not exist and per file left out, for
    // standard error: "Syzygy folder /x does not exist",
    // "Syzygy table /t/KQvK.rtbw left out: its checksum does not match ...".
    std::vector<std::string> errors;
};

// Loads every table in the folders of `path` (separated by ':'), replacing
// the tables loaded before; an empty path (or one naming no tables) leaves
// none loaded. Every file is read in full once to check it.
LoadResult load(std::string_view path);

// The most pieces in a loaded table; 0 when none is loaded.
[[nodiscard]] std::uint32_t largest();

// The position's value for the side to move, from the WDL tables. None when
// the position cannot be probed: nothing loaded, more pieces than the largest
// table, castling rights, a halfmove clock other than 0 (the tables are exact
// only right after a capture or pawn move), a pawn on the first or last
// rank, a table missing, or the probe failing. The board must be legal (the
// side not to move is not in check), as every board the search reaches is.
// Allocates nothing.
[[nodiscard]] std::optional<Wdl> probe_wdl(const Board& board);

// Search scores of tablebase results sit just below the mate range: a win
// found `ply` plies from the root is TABLEBASE_WIN - ply, a loss
// -(TABLEBASE_WIN - ply). Mates the search finds rank above them, and
// anything below TABLEBASE_WIN - MAX_TABLEBASE_PLY is an ordinary score.
inline constexpr Score TABLEBASE_WIN = Score::MATE_THRESHOLD;
inline constexpr std::int32_t MAX_TABLEBASE_PLY = 1000;

// The search score of a result `ply` plies from the root. With the 50-move
// rule (`Syzygy50MoveRule`, `rule50`) cursed wins and blessed losses are
// draws (0); without it they count as the wins and losses they are.
[[nodiscard]] constexpr Score score_of(Wdl wdl, std::int32_t ply, bool rule50) {
    switch (wdl) {
        case Wdl::Win: return Score(TABLEBASE_WIN.raw() - ply);
        case Wdl::Loss: return Score(ply - TABLEBASE_WIN.raw());
        case Wdl::CursedWin: return rule50 ? Score(0) : Score(TABLEBASE_WIN.raw() - ply);
        case Wdl::BlessedLoss: return rule50 ? Score(0) : Score(ply - TABLEBASE_WIN.raw());
        case Wdl::Draw: break;
    }
    return Score(0);
}

// Whether a score is a tablebase win or loss (and not a mate).
[[nodiscard]] constexpr bool is_tablebase_score(Score score) {
    const std::int32_t magnitude = score.raw() < 0 ? -score.raw() : score.raw();
    return !score.is_mate() && magnitude > TABLEBASE_WIN.raw() - MAX_TABLEBASE_PLY;
}

// One legal root move as the tables rank it: a higher rank is a better
// result; wins that can be forced within the 50-move rule all share the top
// rank, and so do such losses at the bottom, while the ranks in between
// order the results the halfmove clock and repetitions make uncertain.
struct RootMove {
    Move move;
    std::int32_t rank = 0;
    Wdl wdl = Wdl::Draw;  // the result after this move, for the side to move at the root
};

struct RootProbe {
    std::vector<RootMove> moves;  // every legal move, in the generator's order
    std::int32_t best_rank = 0;
    Wdl wdl = Wdl::Draw;   // the root position's result: the best move's
    bool dtz = true;       // ranked with the DTZ tables; false: with WDL only (DTZ missing), which
                           // keeps the result but not the 50-move progress

};

// Ranks every legal move of the root position with the DTZ tables (the WDL
// tables when a DTZ table is missing), counting the halfmove clock and
// whether a position has repeated since the last capture or pawn move. With
// `rule50` false the 50-move rule is ignored. None under the conditions of
// `probe_wdl` except the halfmove clock, for a position without legal moves,
// or when a table is missing.
[[nodiscard]] std::optional<RootProbe> probe_root(const Board& board, bool rule50);

// The piece placement (a FEN's first field) of a material in the tables'
// naming ("KRPvKR": White's pieces first), each piece on the square
// `pick_square` gives (below 64), picked again while the square is taken or
// a pawn's would be on the first or last rank.
[[nodiscard]] std::string random_placement(std::string_view material, const std::function<std::uint32_t()>& pick_square);

// At a root the tables rank (no more pieces than the largest table and the
// probe limit allow, no castling rights): narrows the limits' search moves to
// those that keep the best result among them and returns that result as a
// score; the probes below the root are then left out unless the ranking
// could only use the WDL tables and the root is won. None elsewhere, and the
// limits stay as they were.
[[nodiscard]] std::optional<Score> rank_root_moves(const Board& board, SearchLimits& limits);

}  // namespace quillmere_engine::tablebase
