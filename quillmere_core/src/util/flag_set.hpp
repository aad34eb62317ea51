/*
 * Gives each flag type its own set operations over a plain integer. Operators take and return
 * Self, so different flag types do not mix, and Self needs a constructor from U. Unnamed bits are
 * kept, not masked off.
 */
#pragma once

#include <cstdint>

namespace quillmere_core::util {

// A set of named bits over one unsigned integer. Self derives from it and
// supplies the named constants.
template <typename Self, typename U>
struct FlagSet {
    U bits = 0;

    constexpr FlagSet() = default;
    constexpr explicit FlagSet(U value) : bits(value) {}

    // True only when every bit of other is set, hence also for an empty other, where intersects is
    // false.
    [[nodiscard]] constexpr bool contains(Self other) const {
        return (bits & other.bits) == other.bits;
    }
    [[nodiscard]] constexpr bool intersects(Self other) const { return (bits & other.bits) != 0; }
    [[nodiscard]] constexpr bool is_empty() const { return bits == 0; }

    friend constexpr Self operator|(Self a, Self b) { return Self(U(a.bits | b.bits)); }
    friend constexpr Self operator&(Self a, Self b) { return Self(U(a.bits & b.bits)); }
    friend constexpr Self operator^(Self a, Self b) { return Self(U(a.bits ^ b.bits)); }
    // Set difference: 3 - 1 gives 2. Small integers are promoted to int by ~, so U() narrows the
    // result back.
    friend constexpr Self operator-(Self a, Self b) { return Self(U(a.bits & ~b.bits)); }
    friend constexpr bool operator==(Self a, Self b) { return a.bits == b.bits; }

    constexpr Self& operator|=(Self other) {
        bits = U(bits | other.bits);
        return static_cast<Self&>(*this);
    }
    constexpr Self& operator&=(Self other) {
        bits = U(bits & other.bits);
        return static_cast<Self&>(*this);
    }
    constexpr Self& operator-=(Self other) {
        bits = U(bits & ~other.bits);
        return static_cast<Self&>(*this);
    }
};

}  // namespace quillmere_core::util
