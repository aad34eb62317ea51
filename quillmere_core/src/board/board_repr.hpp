#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "board/bitboard.hpp"
#include "board/move_repr.hpp"
#include "board/piece.hpp"
#include "board/zobrist.hpp"

namespace quillmere_core::board {

// Where the pieces stand: one bitboard per piece code (1..6 White, 9..14
// Black) and the two colour occupancies at 0 and 8 (entry 7 stays empty),
// and the hash of the placement alone.
struct BoardRepr {
    std::array<Bitboard, 15> boards{};
    std::uint64_t hash = 0;

    BoardRepr() = default;

    // From optional pieces in square order (entry 0 = a1); entries beyond 64
    // are ignored, missing ones are empty.
    [[nodiscard]] static BoardRepr from_squares(std::span<const Piece> squares);

    [[nodiscard]] Bitboard operator[](Piece p) const { return boards[code_of(p)]; }
    [[nodiscard]] Bitboard operator[](Color c) const { return boards[code_of(c)]; }
    [[nodiscard]] Bitboard of(Color c, PieceType t) const { return boards[code_of(make_piece(c, t))]; }
    // The pieces of a type of both colours.
    [[nodiscard]] Bitboard of(PieceType t) const { return of(Color::White, t) | of(Color::Black, t); }
    [[nodiscard]] Bitboard occupied() const { return boards[0] | boards[8]; }

    // The piece on a square or Piece::None; White's boards are searched first.
    [[nodiscard]] Piece piece_at(Square s) const;
    // The piece of that colour on the square, or Piece::None, testing pawn
    // first and king last.
    [[nodiscard]] Piece piece_with_color_at(Color c, Square s) const {
        for (unsigned type = 1; type <= 6; ++type) {
            const unsigned code = code_of(c) | type;
            if (boards[code].contains(s)) {
                return static_cast<Piece>(code);
            }
        }
        return Piece::None;
    }
    // (White count, Black count) of a piece type.
    [[nodiscard]] std::pair<std::uint32_t, std::uint32_t> piece_count(PieceType t) const;
    // The twelve (piece, bitboard) pairs, White pawn .. White king, Black
    // pawn .. Black king.
    [[nodiscard]] std::array<std::pair<Piece, Bitboard>, 12> piece_boards() const;
    // Every (piece, square), in the order of piece_boards().
    [[nodiscard]] std::vector<std::pair<Piece, Square>> pieces() const;

    // Applies a move to the placement and its hash by exclusive-or updates
    // only, so applying the same move again takes it back exactly. Nothing
    // is checked.
    void move_unchecked(Move move) {
        const auto& keys = ZOBRIST_TABLE.keys;
        const unsigned piece = move.piece_code();
        const unsigned us = piece & 8;
        const unsigned from = move.from_index();
        const unsigned to = move.to_index();
        // Exclusive-or, not or: a Chess960 king may castle without leaving
        // its square, and then the move changes nothing of the king.
        const std::uint64_t from_to = (std::uint64_t{1} << from) ^ (std::uint64_t{1} << to);
        boards[piece].bits ^= from_to;
        boards[us].bits ^= from_to;
        hash ^= keys[piece * 64 + from] ^ keys[piece * 64 + to];

        if (move.is_en_passant()) {
            // The captured pawn stands beside the mover: to's file, from's rank.
            const unsigned them = us ^ 8;
            const unsigned victim = (to & 7) | (from & 0x38);
            const std::uint64_t bit = std::uint64_t{1} << victim;
            boards[them | 1].bits ^= bit;
            boards[them].bits ^= bit;
            hash ^= keys[(them | 1) * 64 + victim];
            return;
        }
        const unsigned captured = move.captured_code();
        if (is_piece_code(captured)) {
            const std::uint64_t bit = std::uint64_t{1} << to;
            boards[captured].bits ^= bit;
            boards[captured & 8].bits ^= bit;
            hash ^= keys[captured * 64 + to];
        }
        const unsigned promotion = move.promotion_code();
        if (is_piece_code(promotion)) {
            const std::uint64_t bit = std::uint64_t{1} << to;
            boards[piece].bits ^= bit;
            boards[promotion].bits ^= bit;
            hash ^= keys[piece * 64 + to] ^ keys[promotion * 64 + to];
        }
        if (move.is_castle()) {
            // The rook may stay where it is, or trade squares with the king:
            // exclusive-or updates of each piece's board get both right.
            const Move::CastlingRook rook_move = move.castling_rook();
            const unsigned rook_from = index_of(rook_move.from);
            const unsigned rook_to = index_of(rook_move.to);
            const unsigned rook = us | code_of(PieceType::Rook);
            const std::uint64_t rook_bits = (std::uint64_t{1} << rook_from) ^ (std::uint64_t{1} << rook_to);
            boards[rook].bits ^= rook_bits;
            boards[us].bits ^= rook_bits;
            hash ^= keys[rook * 64 + rook_from] ^ keys[rook * 64 + rook_to];
        }
    }

    friend bool operator==(const BoardRepr&, const BoardRepr&) = default;
};

// The board picture: ranks 8..1 between separator lines, White pieces as
// " P ", Black ones as "*p ", empty squares as " . " (dark) or with a
// no-break space (light), and the file line at the bottom.
[[nodiscard]] std::string to_string(const BoardRepr& placement);

// Reads a picture back: "." and U+00A0 are empty squares, piece letters are
// pieces (upper case White), everything else is ignored; a8 first, and the
// text after the 64th square is ignored. Never fails.
[[nodiscard]] BoardRepr parse_board_repr(std::string_view text);

}  // namespace quillmere_core::board
