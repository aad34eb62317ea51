#pragma once

#include <cstdint>

#include "board/board.hpp"

namespace quillmere_core::perft {

// The number of leaves of the legal move tree below the board to the given
// depth. The board is left as it is.
[[nodiscard]] std::uint64_t perft(const board::Board& board, std::uint64_t depth);

}  // namespace quillmere_core::perft
