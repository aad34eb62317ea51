#pragma once

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "board/square.hpp"

namespace quillmere_core::board {

// A set of squares: bit n is square n.
struct Bitboard {
    std::uint64_t bits = 0;

    constexpr Bitboard() = default;
    constexpr explicit Bitboard(std::uint64_t value) : bits(value) {}
    constexpr Bitboard(Square s) : bits(std::uint64_t{1} << index_of(s)) {}

    static constexpr std::uint64_t NOT_FILE_A = 0xFEFEFEFEFEFEFEFE;
    static constexpr std::uint64_t NOT_FILE_H = 0x7F7F7F7F7F7F7F7F;

    [[nodiscard]] static constexpr Bitboard empty() { return Bitboard(); }
    [[nodiscard]] static constexpr Bitboard full() { return Bitboard(~std::uint64_t{0}); }
    [[nodiscard]] static constexpr Bitboard file(unsigned f) {
        return Bitboard(std::uint64_t{0x0101010101010101} << f);
    }
    [[nodiscard]] static constexpr Bitboard rank(unsigned r) {
        return Bitboard(std::uint64_t{0xFF} << (8 * r));
    }

    [[nodiscard]] constexpr bool is_empty() const { return bits == 0; }
    [[nodiscard]] constexpr bool any() const { return bits != 0; }
    [[nodiscard]] constexpr bool contains(Square s) const { return (bits >> index_of(s)) & 1; }
    [[nodiscard]] constexpr std::uint32_t count() const {
        return static_cast<std::uint32_t>(std::popcount(bits));
    }
    // Whether the set has two or more squares.
    [[nodiscard]] constexpr bool more_than_one() const { return (bits & (bits - 1)) != 0; }

    [[nodiscard]] constexpr Bitboard step_north() const { return Bitboard(bits << 8); }
    [[nodiscard]] constexpr Bitboard step_south() const { return Bitboard(bits >> 8); }
    [[nodiscard]] constexpr Bitboard step_east() const { return Bitboard((bits << 1) & NOT_FILE_A); }
    [[nodiscard]] constexpr Bitboard step_west() const { return Bitboard((bits >> 1) & NOT_FILE_H); }
    [[nodiscard]] constexpr Bitboard step_north_east() const {
        return Bitboard((bits << 9) & 0xFEFEFEFEFEFEFE00);
    }
    [[nodiscard]] constexpr Bitboard step_north_west() const {
        return Bitboard((bits << 7) & 0x7F7F7F7F7F7F7F00);
    }
    [[nodiscard]] constexpr Bitboard step_south_east() const {
        return Bitboard((bits >> 7) & 0x00FEFEFEFEFEFEFE);
    }
    [[nodiscard]] constexpr Bitboard step_south_west() const {
        return Bitboard((bits >> 9) & 0x007F7F7F7F7F7F7F);
    }
    // Rank 1 and rank 8 trade places, and so on; files stay.
    [[nodiscard]] constexpr Bitboard flip_vertical() const { return Bitboard(__builtin_bswap64(bits)); }

    [[nodiscard]] constexpr std::optional<Square> lsb() const {
        if (bits == 0) return std::nullopt;
        return first();
    }
    [[nodiscard]] constexpr std::optional<Square> msb() const {
        if (bits == 0) return std::nullopt;
        return last();
    }
    // The lowest square; used where the set holds one square.
    [[nodiscard]] constexpr std::optional<Square> to_square() const { return lsb(); }

    // The lowest / highest square of a set known to be non-empty.
    [[nodiscard]] constexpr Square first() const { return square_at(std::countr_zero(bits)); }
    [[nodiscard]] constexpr Square last() const { return square_at(63 - std::countl_zero(bits)); }
    // Removes and returns the lowest square of a non-empty set.
    constexpr Square pop_first() {
        const Square s = first();
        bits &= bits - 1;
        return s;
    }

    friend constexpr Bitboard operator|(Bitboard a, Bitboard b) { return Bitboard(a.bits | b.bits); }
    friend constexpr Bitboard operator&(Bitboard a, Bitboard b) { return Bitboard(a.bits & b.bits); }
    friend constexpr Bitboard operator^(Bitboard a, Bitboard b) { return Bitboard(a.bits ^ b.bits); }
    // Set difference.
    friend constexpr Bitboard operator-(Bitboard a, Bitboard b) { return Bitboard(a.bits & ~b.bits); }
    constexpr Bitboard operator~() const { return Bitboard(~bits); }
    constexpr Bitboard& operator|=(Bitboard b) { bits |= b.bits; return *this; }
    constexpr Bitboard& operator&=(Bitboard b) { bits &= b.bits; return *this; }
    constexpr Bitboard& operator^=(Bitboard b) { bits ^= b.bits; return *this; }
    constexpr Bitboard& operator-=(Bitboard b) { bits &= ~b.bits; return *this; }
    friend constexpr bool operator==(Bitboard, Bitboard) = default;

    // Iterates the squares in increasing order.
    struct Iterator {
        std::uint64_t rest;
        constexpr Square operator*() const { return square_at(std::countr_zero(rest)); }
        constexpr Iterator& operator++() {
            rest &= rest - 1;
            return *this;
        }
        constexpr bool operator!=(const Iterator& other) const { return rest != other.rest; }
        constexpr bool operator==(const Iterator& other) const { return rest == other.rest; }
    };
    [[nodiscard]] constexpr Iterator begin() const { return Iterator{bits}; }
    [[nodiscard]] constexpr Iterator end() const { return Iterator{0}; }
};

// The picture: "Bitboard(", one line per rank 8..1 of four spaces and
// " #" / " ." per file, then ")".
[[nodiscard]] std::string debug_string(Bitboard b);

// Reads a picture back: whitespace other than U+00A0 is skipped, ".", "0"
// and U+00A0 are empty cells, any other character an occupied one; exactly
// 64 cells, rank 8 first.
[[nodiscard]] std::optional<Bitboard> parse_bitboard(std::string_view text);

}  // namespace quillmere_core::board
