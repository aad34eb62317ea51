#include "move_gen/move_legality.hpp"

#include "move_gen/attacks.hpp"
#include "move_gen/lookups.hpp"
#include "move_gen/move_generator.hpp"

namespace quillmere_core::move_gen {

namespace {

using board::Color;
using board::Move;
using board::MoveFlags;
using board::Piece;
using board::PieceType;

// Whether the generator's list of the position holds the move.
bool listed(const board::BoardRepr& placement, Color to_move, std::optional<Square> en_passant, Castling castling,
            const CastlingPaths& paths, Move move) {
    MoveList moves;
    MoveGenerator(placement, to_move, en_passant, castling, MoveGenFlags::ALL, moves, paths).legal_moves();
    return moves.contains(move);
}

template <Color Us>
bool ordinary_move_is_legal(const board::BoardRepr& placement, Move move) {
    constexpr Color them = board::opposite(Us);
    const unsigned from_index = move.from_index();
    const unsigned to_index = move.to_index();
    const Square from = move.from();
    const Square to = move.to();
    const unsigned piece = move.piece_code();
    // The moving piece is ours and stands on its square; the captured one,
    // if any, is the enemy piece on the target square (the generator names
    // it by testing pawn first and king last, as piece_with_color_at does).
    if (!board::is_piece_code(piece) || board::color_of(static_cast<Piece>(piece)) != Us ||
        !placement.boards[piece].contains(from) || placement[Us].contains(to)) {
        return false;
    }
    if (move.captured_code() != board::code_of(placement.piece_with_color_at(them, to))) {
        return false;
    }
    const Bitboard occupied = placement.occupied();
    const PieceType type = board::type_of(static_cast<Piece>(piece));
    const bool capture = move.captured_code() != 0;
    const Bitboard last_rank = Bitboard::rank(Us == Color::White ? 7 : 0);
    const bool promotes = type == PieceType::Pawn && last_rank.contains(to);
    if (promotes) {
        const unsigned promotion = move.promotion_code();
        if (!board::is_piece_code(promotion) || board::color_of(static_cast<Piece>(promotion)) != Us) {
            return false;
        }
        const PieceType promoted = board::type_of(static_cast<Piece>(promotion));
        if (promoted == PieceType::Pawn || promoted == PieceType::King) {
            return false;
        }
    } else if (move.promotion_code() != 0) {
        return false;
    }

    // The geometry of the piece, and the flags that go with it.
    bool reaches = false;
    bool double_push = false;
    switch (type) {
        case PieceType::Pawn: {
            const int step = Us == Color::White ? 8 : -8;
            const auto forward = static_cast<int>(from_index) + step;
            if (capture) {
                reaches = pawn_attacks(Us, Bitboard(from)).contains(to);
            } else if (static_cast<int>(to_index) == forward) {
                reaches = true;
            } else if (static_cast<int>(to_index) == forward + step &&
                       Bitboard::rank(Us == Color::White ? 1 : 6).contains(from)) {
                reaches = !occupied.contains(board::square_at(static_cast<unsigned>(forward)));
                double_push = true;
            }
            // A push needs its square empty; a capture was checked above.
            reaches = reaches && (capture || !occupied.contains(to));
            break;
        }
        case PieceType::Knight: reaches = knight_attacks(from).contains(to); break;
        case PieceType::Bishop: reaches = bishop_attacks(from, occupied).contains(to); break;
        case PieceType::Rook: reaches = rook_attacks(from, occupied).contains(to); break;
        case PieceType::Queen: reaches = queen_attacks(from, occupied).contains(to); break;
        default: reaches = king_attacks(from).contains(to); break;
    }
    const std::uint32_t flags = move.value & Move::FLAGS_MASK;
    if (!reaches || flags != (double_push ? MoveFlags::DOUBLE_PAWN_PUSH.bits : 0u)) {
        return false;
    }

    // Our king must not stand attacked once the move is made: the board
    // with the piece moved and the captured piece gone.
    const Bitboard after = (occupied - Bitboard(from)) | Bitboard(to);
    const Square king = type == PieceType::King ? to : placement.of(Us, PieceType::King).first();
    return (attackers_on(placement, after, king) & placement[them] & ~Bitboard(to)).is_empty();
}

}  // namespace

bool is_legal(const board::BoardRepr& placement, Color to_move, std::optional<Square> en_passant, Castling castling,
              const CastlingPaths& paths, Move move) {
    // Bits 30 and 31 are never set; outside castling neither are the
    // castling rook's bits.
    if (move.value >> 30 != 0) {
        return false;
    }
    if (move.is_castle() || move.is_en_passant()) {
        return listed(placement, to_move, en_passant, castling, paths, move);
    }
    if ((move.value >> Move::CASTLING_ROOK_SHIFT) != 0 || placement.of(to_move, PieceType::King).is_empty()) {
        return false;
    }
    return to_move == Color::White ? ordinary_move_is_legal<Color::White>(placement, move)
                                   : ordinary_move_is_legal<Color::Black>(placement, move);
}

}  // namespace quillmere_core::move_gen
