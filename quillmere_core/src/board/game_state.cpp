#include "board/game_state.hpp"

#include <array>
#include <utility>

namespace quillmere_core::board {

GameState Board::state() const {
    const MovesAndMeta legal = legal_moves_and_meta();
    if (legal.moves.empty()) {
        if (legal.meta.checkers > 0) {
            return GameState::Win{opposite(to_move)};
        }
        return GameState::Draw{DrawReason::Stalemate};
    }
    if (halfmove_clock >= 100) {
        return GameState::Draw{DrawReason::FiftyMoveRule};
    }
    if (check_draw_by_insufficient_material()) {
        return GameState::Draw{DrawReason::InsufficientMaterial};
    }
    if (check_draw_by_repetition()) {
        return GameState::Draw{DrawReason::ThreefoldRepetition};
    }
    return GameState::InProgress{};
}

bool Board::check_draw_by_insufficient_material() const {
    // The search asks at every node, so the common case is one test.
    if (!(placement.of(PieceType::Pawn) | placement.of(PieceType::Rook) | placement.of(PieceType::Queen)).is_empty()) {
        return false;
    }
    const auto count = [&](Color c, PieceType t) { return placement.of(c, t).count(); };
    const Bitboard white_bishops = placement.of(Color::White, PieceType::Bishop);
    const Bitboard black_bishops = placement.of(Color::Black, PieceType::Bishop);
    const std::uint32_t minors = count(Color::White, PieceType::Knight) + count(Color::Black, PieceType::Knight) +
                                 white_bishops.count() + black_bishops.count();
    if (minors < 2) {
        return true;
    }
    if (minors == 2 && white_bishops.count() == 1 && black_bishops.count() == 1) {
        // Bishops that stay on squares of one colour can never cover the
        // squares a mate needs.
        const auto shade = [](Square s) { return (file_of(s) + rank_of(s)) & 1; };
        return shade(white_bishops.first()) == shade(black_bishops.first());
    }
    return false;
}

// Walks the history backwards without touching the board. For every piece
// code it keeps the squares on which the position the walk has reached
// differs from the current placement (an exclusive-or of both placements).
// When every difference vanishes after undoing a move of the side to move,
// that earlier position has the current placement and side to move.
// Identical pieces that trade squares therefore still count as the same
// position.
bool Board::check_draw_by_repetition() const {
    std::array<Bitboard, 15> difference{};
    bool seen_once = false;

    for (auto entry = history.rbegin(); entry != history.rend(); ++entry) {
        if (!entry->move) {
            continue;
        }
        const Move move = entry->move.move();
        const Piece piece = move.piece();
        // Pawn moves and captures cannot be undone: nothing before them
        // matches the current position.
        if (type_of(piece) == PieceType::Pawn || move.is_capture()) {
            return false;
        }

        // Exclusive-or: a Chess960 castling king or rook may not move at all.
        difference[code_of(piece)] ^= Bitboard(move.from()) ^ Bitboard(move.to());
        if (move.is_castle()) {
            const Move::CastlingRook rook_move = move.castling_rook();
            const Piece rook = make_piece(color_of(piece), PieceType::Rook);
            difference[code_of(rook)] ^= Bitboard(rook_move.from) ^ Bitboard(rook_move.to);
        }
        if (color_of(piece) != to_move) {
            continue;
        }
        Bitboard any_difference;
        for (const Bitboard d : difference) {
            any_difference |= d;
        }
        if (any_difference.any()) {
            continue;
        }
        if (!seen_once) {
            seen_once = true;
            continue;
        }

        // The oldest of the three occurrences: its rights must match too.
        // The entry holds the castling rights and en passant square of the
        // position before this move, which is that occurrence.
        if (entry->castling != castling) {
            return false;
        }
        if (!entry->en_passant) {
            return true;
        }
        // An en passant square only makes a difference if the capture was
        // actually available there.
        MoveList captures;
        const MoveGenResult result =
            move_gen::MoveGenerator(placement, to_move, entry->en_passant, castling, move_gen::GEN_CAPTURES, captures)
                .legal_moves();
        return !result.en_passant_generated;
    }
    return false;
}

std::string_view debug_string(DrawReason reason) {
    switch (reason) {
        case DrawReason::Stalemate:
            return "Stalemate";
        case DrawReason::ThreefoldRepetition:
            return "ThreefoldRepetition";
        case DrawReason::FiftyMoveRule:
            return "FiftyMoveRule";
        case DrawReason::InsufficientMaterial:
            return "InsufficientMaterial";
    }
    return "DrawReason(?)";
}

std::string debug_string(const GameState& state) {
    if (const auto* draw = std::get_if<GameState::Draw>(&state.value)) {
        return "Draw(" + std::string(debug_string(draw->reason)) + ")";
    }
    if (const auto* win = std::get_if<GameState::Win>(&state.value)) {
        return "Win(" + std::string(debug_string(win->winner)) + ")";
    }
    return "InProgress";
}

}  // namespace quillmere_core::board
