#include "perft.hpp"

#include "util/fatal.hpp"

namespace quillmere_core::perft {

std::uint64_t perft(board::Board& board, std::uint64_t depth) {
    if (depth == 0) {
        return 1;
    }
    // The leaves of the last ply are counted without making them, and
    // without even writing them down: the generator's counting mode produces
    // exactly the moves it would list.
    if (depth == 1) {
        return board.legal_move_count();
    }
    move_gen::MoveList moves;
    board.legal_moves_ex(move_gen::MoveGenFlags::ALL, moves);
    std::uint64_t leaves = 0;
    for (const board::Move move : moves) {
        board.push_move_unchecked(move);
        leaves += perft(board, depth - 1);
        if (!board.pop_move()) [[unlikely]] {
            util::fatal("perft found no move to take back");
        }
    }
    return leaves;
}

}  // namespace quillmere_core::perft
