#pragma once

#include <cstdint>

namespace quillmere_engine::evaluation {

// A (middlegame, endgame) pair in one signed 64-bit integer:
// value = endgame * 2^32 + middlegame. One 64-bit addition adds both parts
// and multiplying by a small integer scales both, as long as neither part
// leaves the 32-bit range.
struct PackedScore {
    std::int64_t value = 0;

    constexpr PackedScore() = default;
    constexpr PackedScore(std::int32_t mg, std::int32_t eg) : value((std::int64_t{eg} << 32) + mg) {}

    [[nodiscard]] static constexpr PackedScore from_raw(std::int64_t raw) {
        PackedScore p;
        p.value = raw;
        return p;
    }

    // The low 32 bits, read as signed.
    [[nodiscard]] constexpr std::int32_t mg() const {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
    }
    // (value + 2^31) >> 32, arithmetic: the added 2^31 undoes the borrow a
    // negative middlegame part leaves in the upper half.
    [[nodiscard]] constexpr std::int32_t eg() const {
        return static_cast<std::int32_t>((value + (std::int64_t{1} << 31)) >> 32);
    }

    friend constexpr PackedScore operator+(PackedScore a, PackedScore b) { return from_raw(a.value + b.value); }
    friend constexpr PackedScore operator-(PackedScore a, PackedScore b) { return from_raw(a.value - b.value); }
    constexpr PackedScore operator-() const { return from_raw(-value); }
    friend constexpr PackedScore operator*(PackedScore a, std::int32_t k) { return from_raw(a.value * k); }
    friend constexpr PackedScore operator*(std::int32_t k, PackedScore a) { return from_raw(a.value * k); }
    constexpr PackedScore& operator+=(PackedScore b) {
        value += b.value;
        return *this;
    }
    constexpr PackedScore& operator-=(PackedScore b) {
        value -= b.value;
        return *this;
    }

    friend constexpr bool operator==(PackedScore, PackedScore) = default;
};

}  // namespace quillmere_engine::evaluation
