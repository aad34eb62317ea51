#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quillmere_core::util {

template <typename U>
struct FlagName {
    U bit;
    std::string_view name;
};

// Flag names joined by " | ", bits without a name in hexadecimal
// ("WHITE_KINGSIDE | 0x10"); "(empty)" for no bits.
std::string flag_names_text(std::uint64_t bits, std::span<const FlagName<std::uint64_t>> names);

// Reads "NAME | NAME | 0x.." back; none on an unknown name.
std::optional<std::uint64_t> parse_flag_names(std::string_view text,
                                              std::span<const FlagName<std::uint64_t>> names);

// A set of named bits over one unsigned integer. Self derives from it and
// supplies the named constants and a `static NAMES` table.
template <typename Self, typename U>
struct FlagSet {
    U bits = 0;

    constexpr FlagSet() = default;
    constexpr explicit FlagSet(U value) : bits(value) {}

    [[nodiscard]] constexpr bool contains(Self other) const {
        return (bits & other.bits) == other.bits;
    }
    [[nodiscard]] constexpr bool intersects(Self other) const { return (bits & other.bits) != 0; }
    [[nodiscard]] constexpr bool is_empty() const { return bits == 0; }

    friend constexpr Self operator|(Self a, Self b) { return Self(U(a.bits | b.bits)); }
    friend constexpr Self operator&(Self a, Self b) { return Self(U(a.bits & b.bits)); }
    friend constexpr Self operator^(Self a, Self b) { return Self(U(a.bits ^ b.bits)); }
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

    // The generated text forms: flag names, and the value in hexadecimal.
    [[nodiscard]] std::string names_text() const { return flag_names_text(bits, Self::NAMES); }
    [[nodiscard]] std::string hex_text() const {
        static constexpr char DIGITS[] = "0123456789abcdef";
        std::string text;
        U value = bits;
        do {
            text.insert(text.begin(), DIGITS[value & 0xF]);
            value = U(value >> 4);
        } while (value != 0);
        return "0x" + text;
    }
    [[nodiscard]] static std::optional<Self> from_names(std::string_view text) {
        const auto bits = parse_flag_names(text, Self::NAMES);
        if (!bits) {
            return std::nullopt;
        }
        return Self(U(*bits));
    }
};

}  // namespace quillmere_core::util
