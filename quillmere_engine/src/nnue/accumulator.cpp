/*
 * Computes accumulators, either in full from the pieces on the board or step by step from an
 * earlier stack entry, and scores a single position without a stack. Reset fills entry 0 and marks
 * it computed, and compute_from_ancestor depends on that mark to end its walk back, so a reset
 * must come before the first evaluation. Both paths take their rows from the same feature mapping
 * and use wrapping arithmetic, so they reach the same values.
 */
#include "nnue/accumulator.hpp"

#include <cstring>

namespace quillmere_engine::nnue {

using quillmere_core::board::Board;
using quillmere_core::board::BoardRepr;

void refresh(Kernel kernel, const Network& network, const BoardRepr& placement, std::int16_t* white,
             std::int16_t* black) {
    const std::uint32_t hidden = network.hidden();
    std::memcpy(white, network.ft_bias(), hidden * sizeof(std::int16_t));
    std::memcpy(black, network.ft_bias(), hidden * sizeof(std::int16_t));
    // feature() takes only codes 1..6 and 9..14. For 8 its type would be 0 - 1, wrapped to a huge
    // index, so slots that are not piece codes are skipped.
    for (unsigned code = 1; code < placement.boards.size(); ++code) {
        if (!quillmere_core::board::is_piece_code(code)) {
            continue;
        }
        for (const auto square : placement.boards[code]) {
            const unsigned s = quillmere_core::board::index_of(square);
            // A white pawn (code 1) on e2 (12) is feature 12 for White, and 384 + (12 ^ 56) = 436
            // for Black.
            add_row(kernel, white, network.feature_row(feature(WHITE_VIEW, code, s)), hidden);
            add_row(kernel, black, network.feature_row(feature(BLACK_VIEW, code, s)), hidden);
        }
    }
}

std::int32_t evaluate_position(const Network& network, const Board& board, Kernel kernel) {
    const std::uint32_t hidden = network.hidden();
    const AlignedArray<std::int16_t> both = make_aligned_array<std::int16_t>(2 * std::size_t{hidden});
    std::int16_t* const white = both.get();
    // Black's half starts on a SIMD boundary only because hidden is a multiple of the lanes of the
    // kernel that runs.
    std::int16_t* const black = both.get() + hidden;
    refresh(kernel, network, board.placement, white, black);
    const bool white_to_move = board.to_move == quillmere_core::board::Color::White;
    const std::uint32_t bucket = network.bucket_of(board.placement.occupied().count());
    return AccumulatorStack::bounded(
        output(kernel, network, white_to_move ? white : black, white_to_move ? black : white, bucket));
}

AccumulatorStack::AccumulatorStack(const Network& network, Kernel kernel)
    : network_(network), kernel_(kernel),
      values_(make_aligned_array<std::int16_t>(CAPACITY * 2 * std::size_t{network.hidden()})) {}

void AccumulatorStack::reset(const Board& board) {
    // Entries above the root may stay stale: a push overwrites its entry before it becomes the
    // top.
    top_ = 0;
    refresh(kernel_, network_, board.placement, values(0, WHITE_VIEW), values(0, BLACK_VIEW));
    entries_[0] = Entry{quillmere_core::board::OptionalMove(), true};
}

void AccumulatorStack::compute_from_ancestor() {
    // The root is always computed.
    std::size_t entry = top_;
    // With entries 0 and 1 computed and the top at 4, this stops at 1 and the loop below fills 2,
    // 3 and 4 in that order, each from the one before.
    while (!entries_[entry].computed) {
        --entry;
    }
    const std::uint32_t hidden = network_.hidden();
    for (++entry; entry <= top_; ++entry) {
        const Entry& e = entries_[entry];
        for (const Perspective p : {WHITE_VIEW, BLACK_VIEW}) {
            const std::int16_t* parent = values(entry - 1, p);
            std::int16_t* child = values(entry, p);
            // Passing moves no piece, and the accumulators do not depend on the side to move, so a
            // copy is exact.
            if (!e.move) {
                std::memcpy(child, parent, hidden * sizeof(std::int16_t));
                continue;
            }
            const FeatureChanges changes = changes_of(e.move.move());
            RowChanges rows{{nullptr, nullptr}, {nullptr, nullptr}, changes.removed_count, changes.added_count};
            const auto row_of = [&](PlacedPiece piece) {
                return network_.feature_row(feature(p, piece.piece_code, piece.square));
            };
            for (unsigned i = 0; i < changes.removed_count; ++i) {
                rows.removed[i] = row_of(changes.removed[i]);
            }
            for (unsigned i = 0; i < changes.added_count; ++i) {
                rows.added[i] = row_of(changes.added[i]);
            }
            update_accumulator(kernel_, child, parent, rows, hidden);
        }
        // Set only after both perspectives are written, so that positions pushed later on this
        // entry can start from it.
        entries_[entry].computed = true;
    }
}

}  // namespace quillmere_engine::nnue
