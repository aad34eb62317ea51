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

// A fully described move in 32 bits:
//   bits 0..5 from, 6..11 to, 12..15 promotion piece, 16..19 moving piece,
//   20..23 captured piece, 24..26 flags, 27..29 castling rook, 30..31 zero.
// A valid move always carries its moving piece, so it is never 0.
//
// Castling is the king's move from its square to the g- or c-file (which in
// Chess960 may be the square it stands on). Bits 27..29 say where the rook
// starts: its file exclusive-or the corner file of that side (h kingside, a
// queenside), so that they are 0 for every castling of a standard game and
// its moves keep their values. With the rook's square in the move, making
// and taking it back needs no board.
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
    static constexpr unsigned CASTLING_ROOK_SHIFT = 27;

    // The one place the layout is written: squares as indices 0..63, pieces
    // as their codes (0 for none), flags already in place.
    [[nodiscard]] static constexpr std::uint32_t pack(unsigned from, unsigned to, unsigned piece,
                                                      unsigned captured = 0, unsigned promotion = 0,
                                                      std::uint32_t flags = 0) {
        return from << FROM_SHIFT | to << TO_SHIFT | promotion << PROMOTION_SHIFT | piece << PIECE_SHIFT |
               captured << CAPTURED_SHIFT | flags;
    }

    // Castling of the king from its square to the g-file (kingside) or the
    // c-file, with the rook starting on `rook_from`.
    [[nodiscard]] static constexpr std::uint32_t pack_castle(unsigned king_from, unsigned king_to, unsigned king,
                                                             unsigned rook_from) {
        const unsigned corner = king_to & 4 ? 7 : 0;  // the g-file is 6, the c-file 2
        return pack(king_from, king_to, king, 0, 0, MoveFlags::CASTLE.bits) |
               ((rook_from & 7) ^ corner) << CASTLING_ROOK_SHIFT;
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

    // The rook's part of castling: from its start square to the square on
    // the king's inner side, the f-file (kingside) or the d-file. Only for
    // castling moves.
    struct CastlingRook {
        Square from;
        Square to;
    };
    [[nodiscard]] constexpr CastlingRook castling_rook() const {
        const unsigned to = to_index();
        const unsigned rank = to & 0x38;
        const bool kingside = (to & 4) != 0;
        const unsigned rook_file = (kingside ? 7u : 0u) ^ ((value >> CASTLING_ROOK_SHIFT) & 7);
        return {square_at(rank | rook_file), square_at(rank | (kingside ? 5u : 3u))};
    }

    // The move as the protocol writes it; the promotion keeps its type only.
    // Castling is the king's move to its destination ("e1g1"), or with
    // `chess960` the king taking its own rook ("e1h1", "b1a1"), the only
    // spelling that is never ambiguous when the king may start anywhere.
    [[nodiscard]] UCIMove to_uci(bool chess960 = false) const {
        const unsigned promotion_type = promotion_code() & 7;
        std::optional<PieceType> promo;
        if (is_piece_code(promotion_type)) {
            promo = static_cast<PieceType>(promotion_type);
        }
        const Square target = chess960 && is_castle() ? castling_rook().from : to();
        return UCIMove{from(), target, promo};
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
