#pragma once

// Hands out a node's moves one at a time, best first: the
// transposition-table move, then winning and equal captures, killers, the
// other quiet moves by history, and losing captures last.

#include <array>
#include <cstdint>
#include <optional>

#include "board/board.hpp"
#include "board/move_repr.hpp"
#include "history_table.hpp"
#include "move_gen/move_list.hpp"
#include "move_ordering/killer_table.hpp"
#include "move_ordering/see.hpp"

namespace quillmere_engine::move_ordering {

using quillmere_core::board::Board;
using quillmere_core::board::Move;
using quillmere_core::board::OptionalMove;
using quillmere_core::move_gen::MoveList;

// The score bands; history scores stay far inside plus or minus KILLER.
inline constexpr std::int32_t WINNING_CAPTURE = 8'000'000;
inline constexpr std::int32_t KILLER = 4'000'000;
inline constexpr std::int32_t LOSING_CAPTURE = -2'000'000;

class MovePicker {
public:
    // Works on the node's own list, which it consumes.
    MovePicker(MoveList& moves, OptionalMove tt_move) : moves_(moves), tt_move_(tt_move) {}

    // Lists the board's moves into `moves` itself, after handing out the
    // table's move when it is legal there: a cut-off by that move needs no
    // list. The order is the one of a list given at the start.
    struct ListLater {};
    MovePicker(MoveList& moves, OptionalMove tt_move, ListLater)
        : moves_(moves), tt_move_(tt_move), listed_(false) {}

    // The next move, or none when every move has been handed out.
    [[nodiscard]] OptionalMove next_move(const Board& board, std::uint32_t ply, const KillerTable& killers,
                                         const HistoryTable& history);

    // The move the next call will hand out, chosen now as that call would
    // choose it, once the list is scored (before that, and when no move is
    // left, none).
    [[nodiscard]] OptionalMove upcoming();

    // A capture: a winning band (promotions, and exchanges that at least
    // break even) or the losing band, each ordered by most valuable victim,
    // then least valuable attacker. A quiet move: the killer band, or its
    // history score.
    [[nodiscard]] static std::int32_t score_move(const Seer& seer, const KillerTable& killers,
                                                 const HistoryTable& history, const Board& board,
                                                 std::uint32_t ply, Move move);

private:
    // Takes entry i out; the last entry takes its place.
    void remove(std::uint32_t i);

    MoveList& moves_;
    OptionalMove tt_move_;
    bool listed_ = true;
    // The table's move was handed out before the list was made.
    bool tt_move_pending_ = false;
    bool scored_ = false;
    // The entry upcoming() chose, which the next call hands out.
    std::optional<std::uint32_t> upcoming_;
    std::array<std::int32_t, MoveList::capacity()> scores_;
};

}  // namespace quillmere_engine::move_ordering
