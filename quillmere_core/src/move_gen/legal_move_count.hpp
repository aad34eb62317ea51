#pragma once

// The number of legal moves of a position, found without listing them:
// checkers and pin lines first, then the size of each piece's target set.
// Perft's last ply needs nothing else.

#include <cstdint>
#include <optional>

#include "board/board_repr.hpp"
#include "board/castling.hpp"
#include "board/piece.hpp"
#include "board/square.hpp"
#include "move_gen/castling_paths.hpp"

namespace quillmere_core::move_gen {

// Exactly the number of moves the generator lists for the same position
// with every kind of move asked for (a promotion counts four times). Only
// the king's own steps and castling ask whether a square is attacked: each
// square they go to or cross, or, when the king has two steps or more, one
// map of the enemy's attacks.
[[nodiscard]] std::uint32_t count_legal_moves(const board::BoardRepr& placement, board::Color to_move,
                                              std::optional<board::Square> en_passant, board::Castling castling,
                                              const CastlingPaths& paths = CastlingPaths::STANDARD);

}  // namespace quillmere_core::move_gen
