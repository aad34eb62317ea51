#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "board/piece.hpp"
#include "board/square.hpp"
#include "board/uci_move.hpp"
#include "util/fatal.hpp"
#include "util/flag_set.hpp"

namespace quillmere_core::board {

// The special-move flags, kept in place inside the packed move (bits 24..26).
struct MoveFlags : util::FlagSet<MoveFlags, std::uint32_t> {
    using FlagSet::FlagSet;

    static const MoveFlags NONE;
    static const MoveFlags DOUBLE_PAWN_PUSH;
    static const MoveFlags CASTLE;
    static const MoveFlags EN_PASSANT;

};

inline constexpr MoveFlags MoveFlags::NONE{0};
inline constexpr MoveFlags MoveFlags::DOUBLE_PAWN_PUSH{0x1000000};
inline constexpr MoveFlags MoveFlags::CASTLE{0x2000000};
inline constexpr MoveFlags MoveFlags::EN_PASSANT{0x4000000};

struct MoveBuilder;

// The rook's part of castling, implied by the king's move: from file h
// (kingside, the king moving towards h) or file a, to the square midway
// between the king's two squares (file f or d).
struct CastlingRook {
    Square from;
    Square to;
};
[[nodiscard]] constexpr CastlingRook castling_rook(Square king_from, Square king_to) {
    const unsigned rank = rank_of(king_from);
    const bool kingside = file_of(king_to) > file_of(king_from);
    return {make_square(kingside ? 7 : 0, rank), make_square((file_of(king_from) + file_of(king_to)) / 2u, rank)};
}

// A fully described move in 32 bits:
//   bits 0..5 from, 6..11 to, 12..15 promotion piece, 16..19 moving piece,
//   20..23 captured piece, 24..26 flags, 27..31 zero.
// A valid move always carries its moving piece, so it is never 0.
struct Move {
    std::uint32_t value;

    Move() = default;
    constexpr explicit Move(std::uint32_t raw) : value(raw) {}

    static constexpr unsigned FROM_SHIFT = 0;
    static constexpr unsigned TO_SHIFT = 6;
    static constexpr unsigned PROMOTION_SHIFT = 12;
    static constexpr unsigned PIECE_SHIFT = 16;
    static constexpr unsigned CAPTURED_SHIFT = 20;
    static constexpr std::uint32_t FLAGS_MASK = 0x7000000;

    // The one place the layout is written: squares as indices 0..63, pieces
    // as their codes (0 for none), flags already in place.
    [[nodiscard]] static constexpr std::uint32_t pack(unsigned from, unsigned to, unsigned piece,
                                                      unsigned captured = 0, unsigned promotion = 0,
                                                      std::uint32_t flags = 0) {
        return from << FROM_SHIFT | to << TO_SHIFT | promotion << PROMOTION_SHIFT | piece << PIECE_SHIFT |
               captured << CAPTURED_SHIFT | flags;
    }

    // The raw fields, unchecked: square indices and 4-bit piece codes.
    [[nodiscard]] constexpr unsigned from_index() const { return (value >> FROM_SHIFT) & 0x3F; }
    [[nodiscard]] constexpr unsigned to_index() const { return (value >> TO_SHIFT) & 0x3F; }
    [[nodiscard]] constexpr unsigned promotion_code() const { return (value >> PROMOTION_SHIFT) & 0xF; }
    [[nodiscard]] constexpr unsigned piece_code() const { return (value >> PIECE_SHIFT) & 0xF; }
    [[nodiscard]] constexpr unsigned captured_code() const { return (value >> CAPTURED_SHIFT) & 0xF; }

    [[nodiscard]] constexpr Square from() const { return square_at(from_index()); }
    [[nodiscard]] constexpr Square to() const { return square_at(to_index()); }
    // The promotion piece (with the mover's colour) or Piece::None.
    [[nodiscard]] constexpr Piece promotion() const { return piece_field(promotion_code()); }
    // The captured piece (the opposing pawn for en passant) or Piece::None.
    [[nodiscard]] constexpr Piece captured() const { return piece_field(captured_code()); }
    [[nodiscard]] constexpr MoveFlags flags() const { return MoveFlags(value & FLAGS_MASK); }

    // The moving piece. A corrupt value stops the program.
    [[nodiscard]] Piece piece() const {
        const unsigned code = piece_code();
        if (!is_piece_code(code)) [[unlikely]] {
            util::fatal("invalid move representation encountered");
        }
        return static_cast<Piece>(code);
    }

    [[nodiscard]] constexpr bool is_capture() const { return captured() != Piece::None; }
    [[nodiscard]] constexpr bool is_promotion() const { return promotion() != Piece::None; }
    [[nodiscard]] constexpr bool is_castle() const { return (value & MoveFlags::CASTLE.bits) != 0; }
    [[nodiscard]] constexpr bool is_en_passant() const {
        return (value & MoveFlags::EN_PASSANT.bits) != 0;
    }
    [[nodiscard]] constexpr bool is_double_pawn_push() const {
        return (value & MoveFlags::DOUBLE_PAWN_PUSH.bits) != 0;
    }

    // The move as the protocol writes it; the promotion keeps its type only.
    [[nodiscard]] UCIMove to_uci() const {
        const unsigned promotion_type = promotion_code() & 7;
        std::optional<PieceType> promo;
        if (is_piece_code(promotion_type)) {
            promo = static_cast<PieceType>(promotion_type);
        }
        return UCIMove{from(), to(), promo};
    }

    [[nodiscard]] MoveBuilder into_builder() const;

    friend constexpr bool operator==(Move, Move) = default;

private:
    // A 4-bit field reads as no piece when its type bits are 0 or 7.
    [[nodiscard]] static constexpr Piece piece_field(unsigned code) {
        return is_piece_code(code) ? static_cast<Piece>(code) : Piece::None;
    }
};

static_assert(sizeof(Move) == 4);

// A move or none, in the same 32 bits: 0 means none.
struct OptionalMove {
    std::uint32_t value = 0;

    constexpr OptionalMove() = default;
    constexpr OptionalMove(Move move) : value(move.value) {}
    constexpr explicit OptionalMove(std::uint32_t raw) : value(raw) {}

    [[nodiscard]] constexpr bool has_value() const { return value != 0; }
    constexpr explicit operator bool() const { return value != 0; }
    // The move; the caller has checked has_value().
    [[nodiscard]] constexpr Move move() const { return Move(value); }

    friend constexpr bool operator==(OptionalMove, OptionalMove) = default;
};

// The unpacked fields of a move.
struct MoveBuilder {
    MoveFlags flags;
    Square from;
    Square to;
    Piece promotion = Piece::None;
    Piece captured = Piece::None;
    Piece piece;

    [[nodiscard]] constexpr Move build() const {
        return Move(Move::pack(index_of(from), index_of(to), code_of(piece), code_of(captured), code_of(promotion),
                               flags.bits));
    }

    friend constexpr bool operator==(const MoveBuilder&, const MoveBuilder&) = default;
};

inline MoveBuilder Move::into_builder() const {
    return MoveBuilder{flags(), from(), to(), promotion(), captured(), piece()};
}

// "Pe2-e4;d", "pb2xRa1=q", "Ke1-g1;c".
[[nodiscard]] std::string debug_string(Move move);
// "OptionalMove(None)" or "OptionalMove(Some(<move>))".
[[nodiscard]] std::string debug_string(OptionalMove move);

}  // namespace quillmere_core::board
