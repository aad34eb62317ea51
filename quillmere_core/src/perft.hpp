#pragma once

#include <cstdint>

#include "board/board.hpp"

namespace quillmere_core::perft {

// The number of leaves of the legal move tree below the board to the given
// depth. The board is returned to its starting state (the walk makes its
// moves on a copy of what generation reads, not on the board).
[[nodiscard]] std::uint64_t perft(board::Board& board, std::uint64_t depth);

}  // namespace quillmere_core::perft
