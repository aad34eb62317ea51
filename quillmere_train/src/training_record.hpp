#pragma once

// One training position in 32 bytes: the whole position (castling rights
// of Chess960 games included), the search score and the game's result.
//
// Layout, little-endian:
//   0   u64      occupied squares (bit n = square n, a1 = 0)
//   8   u8[16]   a 4-bit code per occupied square in square order, the
//                first square in the low half of byte 8; unused halves 0
//   24  i16      search score, centipawns, side to move's view
//   26  u8       result for the side to move: 0 loss, 1 draw, 2 win
//   27  u8       bit 0: Black to move; the other bits 0
//   28  u8       en passant square, 64 for none
//   29  u8       halfmove clock (at most 255)
//   30  u16      fullmove number (at most 65535)
// Codes: 0..5 White pawn, knight, bishop, rook, queen, king; 6..11 the same
// for Black; 12 and 13 a White or Black rook that still has its castling
// right. A held right is so kept as its rook's square: its side is the side
// of the king the rook stands on, and the king stands on its start square.

#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <string>

#include "board/board.hpp"

namespace quillmere_train {

using quillmere_core::board::Board;

// The game's end from one side's view.
enum class Outcome : std::uint8_t { Loss = 0, Draw = 1, Win = 2 };

[[nodiscard]] constexpr Outcome flipped(Outcome o) { return static_cast<Outcome>(2 - static_cast<std::uint8_t>(o)); }
// 0, 0.5 or 1.
[[nodiscard]] constexpr float outcome_value(Outcome o) { return 0.5f * static_cast<float>(o); }

struct TrainingRecord {
    static constexpr std::size_t SIZE = 32;
    static constexpr std::uint8_t NO_EN_PASSANT = 64;
    static constexpr std::uint8_t WHITE_CASTLING_ROOK = 12;
    static constexpr std::uint8_t BLACK_CASTLING_ROOK = 13;

    std::uint64_t occupied = 0;
    std::array<std::uint8_t, 16> codes{};
    std::int16_t score = 0;
    std::uint8_t result = static_cast<std::uint8_t>(Outcome::Draw);
    std::uint8_t flags = 0;
    std::uint8_t en_passant = NO_EN_PASSANT;
    std::uint8_t halfmove_clock = 0;
    std::uint16_t fullmove_number = 1;

    [[nodiscard]] constexpr Outcome outcome() const { return static_cast<Outcome>(result); }
    [[nodiscard]] constexpr bool black_to_move() const { return (flags & 1) != 0; }
    [[nodiscard]] constexpr unsigned piece_count() const {
        return static_cast<unsigned>(std::popcount(occupied));
    }

    // The code of the n-th occupied square.
    [[nodiscard]] constexpr unsigned code(unsigned n) const { return (codes[n / 2] >> (4 * (n % 2))) & 0xF; }
    constexpr void set_code(unsigned n, unsigned c) {
        codes[n / 2] = static_cast<std::uint8_t>(codes[n / 2] | c << (4 * (n % 2)));
    }

    // The position with its score (clamped to 16 bits) and result, both
    // from the side to move's view.
    [[nodiscard]] static TrainingRecord of(const Board& board, std::int32_t score, Outcome result);
    // The position again, with an empty history; only for a valid record.
    [[nodiscard]] Board board() const;

    [[nodiscard]] std::array<std::uint8_t, SIZE> encode() const;
    [[nodiscard]] static TrainingRecord decode(const std::uint8_t* bytes);

    // What makes the record no position of a game ("two White kings"), or
    // none when it is one.
    [[nodiscard]] std::optional<std::string> fault() const;

    friend bool operator==(const TrainingRecord&, const TrainingRecord&) = default;
};

// The colour (0 White, 1 Black), type (0 pawn .. 5 king) of a code.
[[nodiscard]] constexpr unsigned colour_of_code(unsigned code) {
    return code >= TrainingRecord::WHITE_CASTLING_ROOK ? code - TrainingRecord::WHITE_CASTLING_ROOK : code / 6;
}
[[nodiscard]] constexpr unsigned type_of_code(unsigned code) {
    return code >= TrainingRecord::WHITE_CASTLING_ROOK ? 3 : code % 6;
}

}  // namespace quillmere_train
