/*
 * Scores a position as one packed total from White's point of view: White's material and square
 * values are added, Black's subtracted, and the terms from EvalContext added on top. The same walk
 * over the pieces gathers the phase, with which taper turns the total into a single score. The
 * total is built either from the board alone or on top of a PawnCache entry, which spares the walk
 * over the pawns. Only the outermost functions look at the side to move.
 */
#include "evaluation/evaluation.hpp"

#include <array>

#include "evaluation/phase.hpp"
#include "evaluation/tables.hpp"
#include "evaluation/terms.hpp"

namespace quillmere_engine::evaluation {

namespace {

using phase::Phase;
using quillmere_core::board::index_of;
using quillmere_core::board::make_piece;

// MATERIAL + PIECE_SQUARE_TABLES, combined per type and table index.
constexpr std::array<tables::SquareTable, 6> make_piece_values() {
    std::array<tables::SquareTable, 6> values{};
    for (std::size_t t = 0; t < 6; ++t) {
        for (std::size_t i = 0; i < 64; ++i) {
            values[t][i] = tables::MATERIAL[t] + tables::PIECE_SQUARE_TABLES[t][i];
        }
    }
    return values;
}

// Built at compile time, so a piece costs one lookup and one addition for material and square
// together.
constexpr std::array<tables::SquareTable, 6> PIECE_VALUES = make_piece_values();

// Material, piece-square value and the per-piece terms of every piece of
// colour C and type T, in increasing square order.
template <Color C, PieceType T>
[[gnu::always_inline]] inline void add_pieces(const EvalContext& ctx, PackedScore& total, Phase& phase) {
    // XOR with 56 flips the upper three bits of the index and keeps the lower three, so index 12
    // reads entry 52 for White, while Black reads entry 12 directly. Both colours can thus share
    // one table.
    constexpr unsigned FLIP = C == Color::White ? 56 : 0;
    const tables::SquareTable& values = PIECE_VALUES[tables::type_index(T)];
    for (const Square s : ctx.board.placement.of(C, T)) {
        if constexpr (C == Color::White) {
            total += values[index_of(s) ^ FLIP];
        } else {
            total -= values[index_of(s) ^ FLIP];
        }
        phase.apply_phase(make_piece(C, T));
        if constexpr (T != PieceType::Pawn) {
            // Added for Black as well, unlike the table value above, so the term has to come
            // already signed from White's view.
            total += ctx.piece_terms(C, T, s);
        }
    }
}

// Every piece of colour C; the pawns unless the caller has their values.
template <Color C, bool PAWNS = true>
[[gnu::always_inline]] inline void add_side(const EvalContext& ctx, PackedScore& total, Phase& phase) {
    if constexpr (PAWNS) {
        add_pieces<C, PieceType::Pawn>(ctx, total, phase);
    }
    add_pieces<C, PieceType::Knight>(ctx, total, phase);
    add_pieces<C, PieceType::Bishop>(ctx, total, phase);
    add_pieces<C, PieceType::Rook>(ctx, total, phase);
    add_pieces<C, PieceType::Queen>(ctx, total, phase);
    add_pieces<C, PieceType::King>(ctx, total, phase);
}

}  // namespace

PackedEval evaluate_packed_for_white(const quillmere_core::board::Board& board) {
    const EvalContext ctx(board);
    PackedScore total;
    Phase phase;
    add_side<Color::White>(ctx, total, phase);
    add_side<Color::Black>(ctx, total, phase);
    total += ctx.position_terms();
    return PackedEval{total, phase.value};
}

PackedEval evaluate_packed_for_white(const quillmere_core::board::Board& board, PawnCache& pawns) {
    // Pawns weigh nothing in the phase: only their values are cached.
    static_assert(Phase::weight(PieceType::Pawn) == 0);
    // The probe has to come first: the context is built from the entry's pawn structure, and the
    // total starts from its score. Adding the pawns again below would count them twice.
    const PawnEntry& entry = pawns.probe(board);
    const EvalContext ctx(board, entry.structure);
    PackedScore total = entry.score;
    Phase phase;
    add_side<Color::White, false>(ctx, total, phase);
    add_side<Color::Black, false>(ctx, total, phase);
    total += ctx.piece_position_terms();
    return PackedEval{total, phase.value};
}

Score evaluate(const quillmere_core::board::Board& board, PawnCache& pawns) {
    const PackedEval packed = evaluate_packed_for_white(board, pawns);
    const Score score = taper(packed.total, packed.phase);
    // The total is White's, so a score of 35 becomes -35 when Black is to move.
    return board.to_move == Color::Black ? -score : score;
}

EvalResult evaluate_for_white_ex(const quillmere_core::board::Board& board) {
    const PackedEval packed = evaluate_packed_for_white(board);
    return EvalResult{taper(packed.total, packed.phase), packed.phase};
}

Score evaluate_for_white(const quillmere_core::board::Board& board) { return evaluate_for_white_ex(board).score; }

EvalResult evaluate_ex(const quillmere_core::board::Board& board) {
    EvalResult result = evaluate_for_white_ex(board);
    // Only the score changes sign; the phase is the same for both sides.
    if (board.to_move == Color::Black) result.score = -result.score;
    return result;
}

Score evaluate(const quillmere_core::board::Board& board) { return evaluate_ex(board).score; }

}  // namespace quillmere_engine::evaluation
