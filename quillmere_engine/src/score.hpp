#pragma once

#include <compare>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace quillmere_engine::score {

// A search score: centipawns from the side to move's view, with mates
// encoded far above any material count. The side to move that is mated at
// distance `ply` from the root gets ply - MATE; the side that mates gets
// MATE - ply. Magnitudes up to MATE_THRESHOLD are ordinary scores, anything
// larger is a mate score, so plain comparison orders every outcome.
struct Score {
    std::int32_t value = 0;

    constexpr Score() = default;
    constexpr explicit Score(std::int32_t v) : value(v) {}

    static const Score INF;             // 1,000,000,000: the bound of every search window
    static const Score MATE;            // 20,000,000: the base of the mate encoding
    static const Score MATE_THRESHOLD;  // 1,000,000: larger magnitudes are mates

    // The score of the side to move when it is checkmated `ply` plies from
    // the root (ply - MATE), and of the side delivering that mate (MATE - ply).
    [[nodiscard]] static constexpr Score mated_in(std::int32_t ply);
    [[nodiscard]] static constexpr Score mate_in(std::int32_t ply);

    [[nodiscard]] constexpr std::int32_t raw() const { return value; }

    // Magnitude of 1,000,001 or more.
    [[nodiscard]] constexpr bool is_mate() const { return magnitude() > THRESHOLD_VALUE; }

    // The value itself for an ordinary score (magnitude at most 1,000,000).
    [[nodiscard]] constexpr std::optional<std::int32_t> as_centipawns() const {
        if (is_mate()) return std::nullopt;
        return value;
    }

    // Whole moves until the side to move mates (positive) or is mated
    // (negative): (20,000,001 - magnitude) / 2 with the score's sign,
    // truncating toward zero; none for an ordinary score.
    [[nodiscard]] constexpr std::optional<std::int32_t> as_mate_in() const {
        if (!is_mate()) return std::nullopt;
        const std::int64_t moves = (MATE_VALUE + 1 - magnitude()) / 2;
        return static_cast<std::int32_t>(value > 0 ? moves : -moves);
    }

    // Plies until the side to move mates (positive) or is mated (negative):
    // 20,000,000 - magnitude with the score's sign; none for an ordinary score.
    [[nodiscard]] constexpr std::optional<std::int32_t> as_mate_in_plies() const {
        if (!is_mate()) return std::nullopt;
        const std::int64_t plies = MATE_VALUE - magnitude();
        return static_cast<std::int32_t>(value > 0 ? plies : -plies);
    }

    // 32-bit addition and subtraction that stick at the ends of the range.
    [[nodiscard]] constexpr Score saturating_add(Score other) const {
        return Score(clamp_to_i32(std::int64_t{value} + other.value));
    }
    [[nodiscard]] constexpr Score saturating_sub(Score other) const {
        return Score(clamp_to_i32(std::int64_t{value} - other.value));
    }

    // Plain 32-bit arithmetic; wraps (rather than being undefined) at the ends
    // of the range, which the search never reaches.
    friend constexpr Score operator+(Score a, Score b) {
        return Score(wrap(std::uint32_t(a.value) + std::uint32_t(b.value)));
    }
    friend constexpr Score operator-(Score a, Score b) {
        return Score(wrap(std::uint32_t(a.value) - std::uint32_t(b.value)));
    }
    constexpr Score operator-() const { return Score(wrap(0u - std::uint32_t(value))); }
    friend constexpr Score operator*(Score a, std::int32_t k) {
        return Score(wrap(std::uint32_t(a.value) * std::uint32_t(k)));
    }
    constexpr Score& operator+=(Score b) { return *this = *this + b; }
    constexpr Score& operator-=(Score b) { return *this = *this - b; }

    friend constexpr bool operator==(Score, Score) = default;
    friend constexpr auto operator<=>(Score, Score) = default;

private:
    static constexpr std::int64_t INF_VALUE = 1'000'000'000;
    static constexpr std::int64_t MATE_VALUE = 20'000'000;
    static constexpr std::int64_t THRESHOLD_VALUE = 1'000'000;

    // |value| without overflow for the smallest 32-bit value.
    [[nodiscard]] constexpr std::int64_t magnitude() const {
        return value < 0 ? -std::int64_t{value} : std::int64_t{value};
    }
    [[nodiscard]] static constexpr std::int32_t wrap(std::uint32_t bits) { return static_cast<std::int32_t>(bits); }
    [[nodiscard]] static constexpr std::int32_t clamp_to_i32(std::int64_t v) {
        constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
        constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
        return static_cast<std::int32_t>(v < lo ? lo : (v > hi ? hi : v));
    }

    friend std::string to_string(Score score);
};

inline constexpr Score Score::INF{static_cast<std::int32_t>(Score::INF_VALUE)};
inline constexpr Score Score::MATE{static_cast<std::int32_t>(Score::MATE_VALUE)};
inline constexpr Score Score::MATE_THRESHOLD{static_cast<std::int32_t>(Score::THRESHOLD_VALUE)};

constexpr Score Score::mated_in(std::int32_t ply) { return Score(ply - MATE.value); }
constexpr Score Score::mate_in(std::int32_t ply) { return Score(MATE.value - ply); }

// The display form: "+" for 0 or more, "-" below; then "inf" when the
// magnitude exceeds 999,999,999, "M" and the number of moves for a mate
// score, otherwise pawns with two decimals: "+0.35", "-1.20", "+M3", "-M0".
[[nodiscard]] std::string to_string(Score score);

}  // namespace quillmere_engine::score

namespace quillmere_engine {
using score::Score;
}  // namespace quillmere_engine
