#pragma once

// Whether the side to move is in check and whether it has any legal move,
// without listing the moves: what a search needs to know of a node that it
// may leave before its move loop (mate and stalemate are decided by it).

#include <cstdint>
#include <optional>

#include "board/board_repr.hpp"
#include "board/castling.hpp"
#include "board/piece.hpp"
#include "board/square.hpp"
#include "move_gen/castling_paths.hpp"

namespace quillmere_core::move_gen {

struct LegalMoveProbe {
    // Enemy pieces attacking our king, as the generator counts them.
    std::uint32_t checkers;
    // Whether the generator would list at least one move.
    bool any_move;

    friend bool operator==(const LegalMoveProbe&, const LegalMoveProbe&) = default;
};

// Exactly what the full generator would say of the same position: the
// check count, and whether its list is non-empty. Out of check, the first
// move of an unpinned piece or a safe king step answers; in check, or when
// only pinned pieces and castling are left to try, the generator counts.
[[nodiscard]] LegalMoveProbe probe_legal_moves(const board::BoardRepr& placement, board::Color to_move,
                                               std::optional<board::Square> en_passant, board::Castling castling,
                                               const CastlingPaths& paths = CastlingPaths::STANDARD);

}  // namespace quillmere_core::move_gen
