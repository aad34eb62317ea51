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
    if (!en_passant) {
        return;
    }
    constexpr Color them = board::opposite(Us);
    constexpr std::uint32_t piece = board::code_of(board::make_piece(Us, board::PieceType::Pawn));
    constexpr std::uint32_t their_pawn = board::code_of(board::make_piece(them, board::PieceType::Pawn));
    const Square target = *en_passant;
    // A square named by a FEN may be impossible; only an empty landing
    // square behind an enemy pawn can be taken en passant.
    if (!empty_squares.contains(target)) {
        return;
    }
    const Bitboard ours = pawns & placement.boards[piece];
    const Bitboard e(target);
    // Our pawns that attack the target: the one on the lower file first.
    const Bitboard candidates[2] = {
        Us == Color::White ? e.step_south_west() : e.step_north_west(),
        Us == Color::White ? e.step_south_east() : e.step_north_east(),
    };
    const Bitboard their_queens = placement.of(them, board::PieceType::Queen);
    const Bitboard their_straight = placement.of(them, board::PieceType::Rook) | their_queens;
    const Bitboard their_diagonal = placement.of(them, board::PieceType::Bishop) | their_queens;
    const Bitboard king_rank = Bitboard::rank(board::rank_of(king));

    for (const Bitboard candidate : candidates) {
        if ((candidate & ours).is_empty()) {
            continue;
        }
        const Square from = candidate.first();
        const Square victim = board::make_square(board::file_of(target), board::rank_of(from));
        if (!placement.boards[their_pawn].contains(victim)) {
            continue;
        }
        if (!quiet_targets.contains(target) && !capture_targets.contains(victim)) {
            continue;
        }
        // Both pawns leave the rank: a rook or queen may now see the king.
        const Bitboard after = occupied - candidate - Bitboard(victim);
        if ((rook_attacks(king, after) & their_straight & king_rank).any()) {
            continue;
        }
        // The captured pawn may also have stood on a diagonal to the king;
        // in a game this cannot happen, but a FEN can set it up.
        if ((bishop_attacks(king, after | e) & their_diagonal).any()) {
            continue;
        }
        en_passant_generated = true;
        out.reserve(1);
        out.append(Move::pack(board::index_of(from), board::index_of(target), piece, their_pawn, 0,
                              board::MoveFlags::EN_PASSANT.bits));
    }
}

}  // namespace quillmere_core::move_gen
