#pragma once

// The accumulators: for each perspective, the transformer's bias plus the
// rows of the active features. A search keeps one pair per ply on a stack;
// a move pushes an entry that only remembers the move, and the pair is
// computed from its parent's (two to four rows per perspective) when the
// position is first evaluated. The root, and anything a test wants to
// check, is computed in full.

#include <cstddef>
#include <cstdint>

#include "board/board.hpp"
#include "nnue/features.hpp"
#include "nnue/inference.hpp"
#include "nnue/network.hpp"

#ifdef QUILLMERE_CHECKS
#include "util/fatal.hpp"
#endif

namespace quillmere_engine::nnue {

// The network's score is kept within this, far from the scores of mates
// and tablebase wins.
inline constexpr std::int32_t EVAL_LIMIT = 30'000;

// Both perspectives' accumulators of a position, computed in full.
void refresh(Kernel kernel, const Network& network, const quillmere_core::board::BoardRepr& placement,
             std::int16_t* white, std::int16_t* black);

// The network's score of a position in centipawns, from the side to move's
// point of view, within EVAL_LIMIT: a full refresh, then the output layer.
[[nodiscard]] std::int32_t evaluate_position(const Network& network, const quillmere_core::board::Board& board,
                                             Kernel kernel = BEST_KERNEL);

class AccumulatorStack {
public:
    // Entries: the root, and more plies than any search line reaches (at
    // most 256 of the node search, and below them quiescence's captures, at
    // most 30 on any line).
    static constexpr std::size_t CAPACITY = 320;

    AccumulatorStack(const Network& network, Kernel kernel = BEST_KERNEL);

    // Starts again from this position, computed in full.
    void reset(const quillmere_core::board::Board& board);

    // A move made on the position of the top entry; a null move (passing);
    // taking the top entry back.
    void push(quillmere_core::board::Move move) { push_entry(quillmere_core::board::OptionalMove(move)); }
    void push_null() { push_entry(quillmere_core::board::OptionalMove()); }
    void pop() { --top_; }

    // The score of `board`, the position of the top entry, as
    // evaluate_position gives it.
    [[nodiscard]] std::int32_t evaluate(const quillmere_core::board::Board& board) {
        compute_top();
        const Perspective us = perspective_of_colour(quillmere_core::board::code_of(board.to_move));
        const std::uint32_t bucket = network_.bucket_of(board.placement.occupied().count());
        return bounded(output(kernel_, network_, values(top_, us), values(top_, us ^ 1), bucket));
    }

    // The top entry's accumulator of a perspective, brought up to date.
    [[nodiscard]] const std::int16_t* top(Perspective perspective) {
        compute_top();
        return values(top_, perspective);
    }
    [[nodiscard]] std::size_t depth() const { return top_; }
    [[nodiscard]] const Network& network() const { return network_; }

    [[nodiscard]] static std::int32_t bounded(std::int64_t score) {
        return static_cast<std::int32_t>(score < -EVAL_LIMIT ? -EVAL_LIMIT : score > EVAL_LIMIT ? EVAL_LIMIT : score);
    }

private:
    struct Entry {
        quillmere_core::board::OptionalMove move;  // none: a null move
        bool computed = false;
    };

    void push_entry(quillmere_core::board::OptionalMove move) {
#ifdef QUILLMERE_CHECKS
        if (top_ + 1 >= CAPACITY) [[unlikely]] {
            quillmere_core::util::fatal("accumulator stack overflow");
        }
#endif
        entries_[++top_] = Entry{move, false};
    }
    [[nodiscard]] std::int16_t* values(std::size_t entry, Perspective perspective) {
        return values_.get() + (entry * 2 + perspective) * network_.hidden();
    }
    void compute_top() {
        if (!entries_[top_].computed) {
            compute_from_ancestor();
        }
    }
    // Computes every entry from the last computed one up to the top.
    void compute_from_ancestor();

    const Network& network_;
    Kernel kernel_;
    AlignedArray<std::int16_t> values_;
    Entry entries_[CAPACITY];
    std::size_t top_ = 0;
};

}  // namespace quillmere_engine::nnue
