#include "perft.hpp"

#include <optional>

#include "board/board_repr.hpp"
#include "board/castling.hpp"
#include "move_gen/legal_move_count.hpp"
#include "move_gen/move_generator.hpp"
#include "move_gen/move_list.hpp"

namespace quillmere_core::perft {

namespace {

using board::Castling;
using board::Color;
using board::Move;
using board::Square;

// What move generation reads of a position, and nothing else: no hash of
// the whole position, no clocks, no history. A move is applied to the
// placement by exclusive-or and taken back by applying it again.
struct Node {
    board::BoardRepr placement;
    std::optional<Square> en_passant;
    Castling castling;
    Color to_move;
};

class Walk {
public:
    explicit Walk(const board::Board& rules) : rules_(rules), paths_(rules.castling_paths()) {}

    std::uint64_t leaves(Node& node, std::uint64_t depth) const {
        // The leaves of the last ply are counted without making them, and
        // without even writing them down.
        if (depth == 1) {
            return move_gen::count_legal_moves(node.placement, node.to_move, node.en_passant, node.castling, paths_);
        }
        move_gen::MoveList moves;
        move_gen::MoveGenerator(node.placement, node.to_move, node.en_passant, node.castling,
                                move_gen::MoveGenFlags::ALL, moves, paths_)
            .legal_moves();
        const std::optional<Square> en_passant = node.en_passant;
        const Castling castling = node.castling;
        node.to_move = board::opposite(node.to_move);
        std::uint64_t total = 0;
        for (const Move move : moves) {
            node.placement.move_unchecked(move);
            node.castling = castling - rules_.castling_lost_by(move);
            node.en_passant.reset();
            if (move.is_double_pawn_push()) {
                node.en_passant = board::square_at((move.from_index() + move.to_index()) / 2);
            }
            total += leaves(node, depth - 1);
            node.placement.move_unchecked(move);
        }
        node.to_move = board::opposite(node.to_move);
        node.castling = castling;
        node.en_passant = en_passant;
        return total;
    }

private:
    // The castling rights' bookkeeping and paths of the game the walk
    // started in.
    const board::Board& rules_;
    const move_gen::CastlingPaths& paths_;
};

}  // namespace

std::uint64_t perft(board::Board& board, std::uint64_t depth) {
    if (depth == 0) {
        return 1;
    }
    Node root{board.placement, board.en_passant, board.castling, board.to_move};
    return Walk(board).leaves(root, depth);
}

}  // namespace quillmere_core::perft
