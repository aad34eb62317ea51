#pragma once

#include <cstdint>
#include <string>

#include "util/flag_set.hpp"

namespace quillmere_core::board {

// The castling rights still held: four flag bits.
struct Castling : util::FlagSet<Castling, std::uint8_t> {
    using FlagSet::FlagSet;
    // The default is all four rights, as in a new game.
    constexpr Castling() : FlagSet(15) {}

    static const Castling WHITE_KINGSIDE;
    static const Castling WHITE_QUEENSIDE;
    static const Castling BLACK_KINGSIDE;
    static const Castling BLACK_QUEENSIDE;
    static const Castling WHITE;
    static const Castling BLACK;
    static const Castling KINGSIDE;
    static const Castling QUEENSIDE;
    static const Castling ALL;
    static const Castling NONE;


    // "-" or the letters of the rights held, in the order K, Q, k, q.
    [[nodiscard]] std::string as_fen_str() const;
};

inline constexpr Castling Castling::WHITE_KINGSIDE{1};
inline constexpr Castling Castling::WHITE_QUEENSIDE{2};
inline constexpr Castling Castling::BLACK_KINGSIDE{4};
inline constexpr Castling Castling::BLACK_QUEENSIDE{8};
inline constexpr Castling Castling::WHITE{3};
inline constexpr Castling Castling::BLACK{12};
inline constexpr Castling Castling::KINGSIDE{5};
inline constexpr Castling Castling::QUEENSIDE{10};
inline constexpr Castling Castling::ALL{15};
inline constexpr Castling Castling::NONE{0};

[[nodiscard]] inline std::string to_string(Castling c) { return c.as_fen_str(); }

}  // namespace quillmere_core::board
