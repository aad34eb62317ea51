#pragma once

#include <cstdint>

#include "board/move_repr.hpp"
#include "util/fixed_list.hpp"
#include "util/flag_set.hpp"

namespace quillmere_core::move_gen {

// The generator's output: at most 256 moves, stored inline.
using MoveList = util::FixedList<board::Move, 256>;

// Which moves the generator produces.
struct MoveGenFlags : util::FlagSet<MoveGenFlags, std::uint8_t> {
    using FlagSet::FlagSet;
    // The default is every move.
    constexpr MoveGenFlags() : FlagSet(3) {}

    static const MoveGenFlags GEN_CAPTURES;
    static const MoveGenFlags GEN_QUIET_MOVES;
    static const MoveGenFlags ALL;

};

inline constexpr MoveGenFlags MoveGenFlags::GEN_CAPTURES{1};
inline constexpr MoveGenFlags MoveGenFlags::GEN_QUIET_MOVES{2};
inline constexpr MoveGenFlags MoveGenFlags::ALL{3};

inline constexpr MoveGenFlags GEN_CAPTURES = MoveGenFlags::GEN_CAPTURES;
inline constexpr MoveGenFlags GEN_QUIET_MOVES = MoveGenFlags::GEN_QUIET_MOVES;

}  // namespace quillmere_core::move_gen
