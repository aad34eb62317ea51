#pragma once

// Whether one given move is legal in a position, without listing the
// position's moves: for a move that comes from elsewhere (a table, a
// killer slot), which may belong to another position.

#include <optional>

#include "board/board_repr.hpp"
#include "board/castling.hpp"
#include "board/move_repr.hpp"
#include "board/piece.hpp"
#include "board/square.hpp"
#include "move_gen/castling_paths.hpp"

namespace quillmere_core::move_gen {

// Exactly whether the generator lists `move`, every bit of it (the moving
// and the captured piece, the promotion, the flags) included. Ordinary
// moves are checked on the board; castling and en passant, which are rare,
// by the generator.
[[nodiscard]] bool is_legal(const board::BoardRepr& placement, board::Color to_move,
                            std::optional<board::Square> en_passant, board::Castling castling,
                            const CastlingPaths& paths, board::Move move);

}  // namespace quillmere_core::move_gen
