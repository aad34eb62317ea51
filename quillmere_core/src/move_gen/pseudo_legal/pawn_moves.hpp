#pragma once

// The pawn routines of the legal move generator: pushes, captures and en
// passant for a chosen set of our pawns onto a chosen set of targets. The
// caller narrows pawns and targets for pins and checks; these routines add
// nothing but the geometry. Included by the generator only.

#include "move_gen/move_generator.hpp"

namespace quillmere_core::move_gen {

namespace pawn_geometry {

inline constexpr Bitboard FILE_A = Bitboard::file(0);
inline constexpr Bitboard FILE_H = Bitboard::file(7);

// Shifts towards the opponent's side of the board.
template <Color Us>
constexpr Bitboard forward(Bitboard b) {
    return Us == Color::White ? Bitboard(b.bits << 8) : Bitboard(b.bits >> 8);
}
// Index change of one step forward.
template <Color Us>
constexpr unsigned FORWARD = Us == Color::White ? 8u : static_cast<unsigned>(-8);
// The rank a pawn promotes from, the rank it double-pushes from and lands on.
template <Color Us>
constexpr Bitboard PROMOTION_FROM = Bitboard::rank(Us == Color::White ? 6 : 1);
template <Color Us>
constexpr Bitboard DOUBLE_FROM = Bitboard::rank(Us == Color::White ? 1 : 6);
template <Color Us>
constexpr Bitboard DOUBLE_TO = Bitboard::rank(Us == Color::White ? 3 : 4);
// Where our pawns can capture en passant: the square the enemy's double step
// passed over.
template <Color Us>
constexpr Bitboard EN_PASSANT_TARGETS = Bitboard::rank(Us == Color::White ? 5 : 2);

}  // namespace pawn_geometry

template <typename Output>
template <Color Us>
void BasicMoveGenerator<Output>::append_promotions(unsigned from, unsigned to, unsigned captured) {
    constexpr unsigned pawn = board::code_of(board::make_piece(Us, board::PieceType::Pawn));
    for (const auto type : {board::PieceType::Queen, board::PieceType::Knight, board::PieceType::Rook,
                            board::PieceType::Bishop}) {
        out.append(Move::pack(from, to, pawn, captured, board::code_of(board::make_piece(Us, type))));
    }
}

template <typename Output>
template <Color Us>
void BasicMoveGenerator<Output>::pseudo_legal_pawn_pushes(Bitboard targets, Bitboard pawns) {
    using namespace pawn_geometry;
    constexpr std::uint32_t piece = board::code_of(board::make_piece(Us, board::PieceType::Pawn));
    const Bitboard ours = pawns & placement.boards[piece];
    const Bitboard open = empty_squares & targets;

    // Single pushes, in increasing order of origin (and so of destination).
    // Promotions start from the highest origins for White and the lowest for
    // Black, so each colour's order is kept by running the two kinds in turn.
    const Bitboard singles = forward<Us>(ours) & open;
    const Bitboard promotions = singles & forward<Us>(PROMOTION_FROM<Us>);
    const Bitboard passed = forward<Us>(ours & DOUBLE_FROM<Us>) & empty_squares;
    const Bitboard doubles = forward<Us>(passed) & open & DOUBLE_TO<Us>;
    if constexpr (Output::COUNTS_ONLY) {
        out.add(singles.count() + 3 * promotions.count() + doubles.count());
        return;
    }
    out.reserve(singles.count() + 3 * promotions.count() + doubles.count());
    const auto plain_pushes = [&] {
        for (const Square to : singles - promotions) {
            const unsigned to_index = board::index_of(to);
            out.append(Move::pack(to_index - FORWARD<Us>, to_index, piece));
        }
    };
    const auto promotion_pushes = [&] {
        for (const Square to : promotions) {
            const unsigned to_index = board::index_of(to);
            append_promotions<Us>(to_index - FORWARD<Us>, to_index, 0);
        }
    };
    if constexpr (Us == Color::White) {
        plain_pushes();
        promotion_pushes();
    } else {
        promotion_pushes();
        plain_pushes();
    }
    // Double pushes: the square passed over only has to be empty.
    for (const Square to : doubles) {
        const unsigned to_index = board::index_of(to);
        out.append(Move::pack(to_index - 2 * FORWARD<Us>, to_index, piece, 0, 0,
                              board::MoveFlags::DOUBLE_PAWN_PUSH.bits));
    }
}

template <typename Output>
template <Color Us>
void BasicMoveGenerator<Output>::pseudo_legal_pawn_captures(Bitboard targets, Bitboard pawns) {
    using namespace pawn_geometry;
    constexpr Color them = board::opposite(Us);
    constexpr std::uint32_t piece = board::code_of(board::make_piece(Us, board::PieceType::Pawn));
    const Bitboard ours = pawns & placement.boards[piece];
    const Bitboard victims = targets & placement.boards[board::code_of(them)];

    // First towards the h-file, then towards the a-file; each pass in
    // increasing order of origin.
    const Bitboard towards_h = ours - FILE_H;
    const Bitboard towards_a = ours - FILE_A;
    constexpr int step_h = Us == Color::White ? 9 : -7;
    constexpr int step_a = Us == Color::White ? 7 : -9;
    const Bitboard hits_h = Us == Color::White ? Bitboard(towards_h.bits << 9) : Bitboard(towards_h.bits >> 7);
    const Bitboard hits_a = Us == Color::White ? Bitboard(towards_a.bits << 7) : Bitboard(towards_a.bits >> 9);

    const Bitboard promotion_targets = forward<Us>(PROMOTION_FROM<Us>);
    const auto emit = [&](Bitboard hits, int step) {
        const Bitboard captures = hits & victims;
        if constexpr (Output::COUNTS_ONLY) {
            out.add(captures.count() + 3 * (captures & promotion_targets).count());
            return;
        }
        out.reserve(captures.count() + 3 * (captures & promotion_targets).count());
        bool found = true;
        for (const Square to : captures) {
            const unsigned to_index = board::index_of(to);
            const unsigned from_index = static_cast<unsigned>(static_cast<int>(to_index) - step);
            const std::uint32_t captured = captured_code(them, to);
            found &= captured != 0;
            if (promotion_targets.contains(to)) {
                append_promotions<Us>(from_index, to_index, captured);
            } else {
                out.append(Move::pack(from_index, to_index, piece, captured));
            }
        }
        check_captured(found);
    };
    emit(hits_h, step_h);
    emit(hits_a, step_a);
}

template <typename Output>
template <Color Us>
void BasicMoveGenerator<Output>::pseudo_legal_en_passants(Bitboard capture_targets, Bitboard quiet_targets,
                                                          Bitboard pawns, Square king) {
    using namespace pawn_geometry;
    if (!en_passant) {
        return;
    }
    constexpr Color them = board::opposite(Us);
    constexpr std::uint32_t piece = board::code_of(board::make_piece(Us, board::PieceType::Pawn));
    constexpr std::uint32_t their_pawn = board::code_of(board::make_piece(them, board::PieceType::Pawn));
    const Square target = *en_passant;
    const Bitboard e(target);
    // A FEN can name any square. Only one that a double step has just made
    // is real: on the rank behind their pawns' double-step rank, their pawn
    // in front of it and the square it came from empty.
    const Bitboard double_stepper = forward<them>(e);
    const Bitboard passed_from = forward<Us>(e);
    if (!EN_PASSANT_TARGETS<Us>.contains(target) || (placement.boards[their_pawn] & double_stepper).is_empty() ||
        !empty_squares.contains(target) || (empty_squares & passed_from).is_empty()) {
        return;
    }
    const Square victim = double_stepper.first();
    const Bitboard ours = pawns & placement.boards[piece];
    // Our pawns that attack the target: the one on the lower file first.
    const Bitboard candidates[2] = {
        Us == Color::White ? e.step_south_west() : e.step_north_west(),
        Us == Color::White ? e.step_south_east() : e.step_north_east(),
    };
    const Bitboard their_queens = placement.of(them, board::PieceType::Queen);
    const Bitboard their_straight = placement.of(them, board::PieceType::Rook) | their_queens;
    const Bitboard their_diagonal = placement.of(them, board::PieceType::Bishop) | their_queens;

    for (const Bitboard candidate : candidates) {
        if ((candidate & ours).is_empty()) {
            continue;
        }
        const Square from = candidate.first();
        // Landing on the target blocks a check along a line through it;
        // taking the pawn removes a check it gives.
        if (!quiet_targets.contains(target) && !capture_targets.contains(victim)) {
            continue;
        }
        // Two pawns leave their squares and one arrives: with that
        // occupancy no enemy slider may see our king. This covers both pawns
        // leaving the king's rank, the captured pawn leaving a diagonal, and
        // the landing pawn blocking a line that was open.
        const Bitboard after = (occupied - candidate - double_stepper) | e;
        if ((rook_attacks(king, after) & their_straight).any() ||
            (bishop_attacks(king, after) & their_diagonal).any()) {
            continue;
        }
        en_passant_generated = true;
        out.reserve(1);
        out.append(Move::pack(board::index_of(from), board::index_of(target), piece, their_pawn, 0,
                              board::MoveFlags::EN_PASSANT.bits));
    }
}

}  // namespace quillmere_core::move_gen
