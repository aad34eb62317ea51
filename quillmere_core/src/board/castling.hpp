#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <string>

#include "board/piece.hpp"
#include "board/square.hpp"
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

// 0..3 for the single rights WHITE_KINGSIDE .. BLACK_QUEENSIDE: an index
// into per-right arrays.
[[nodiscard]] constexpr unsigned right_index(Castling single_right) {
    return static_cast<unsigned>(std::countr_zero(single_right.bits));
}
// The single right of a colour and side.
[[nodiscard]] constexpr Castling castling_right(Color c, bool kingside) {
    return Castling(static_cast<std::uint8_t>((kingside ? 1u : 2u) << (2 * color_index(c))));
}

// Where the castling pieces of a game start: the king's file of each colour
// and the rook's file of each of the four rights. A standard game starts
// them on the e-, h- and a-files; a Chess960 game anywhere on the back rank,
// the king between its two rooks. They are fixed when the game is set up: a
// right is lost as soon as its king or rook moves, so a right still held
// always has its pieces on these files.
struct CastlingFiles {
    std::array<std::uint8_t, 2> king{4, 4};        // by colour index
    std::array<std::uint8_t, 4> rook{7, 0, 7, 0};  // by right index

    static const CastlingFiles STANDARD;

    [[nodiscard]] constexpr Square king_square(Color c) const {
        return make_square(king[color_index(c)], c == Color::White ? 0 : 7);
    }
    // The start square of the rook of a single right.
    [[nodiscard]] constexpr Square rook_square(Castling single_right) const {
        const unsigned i = right_index(single_right);
        return make_square(rook[i], i < 2 ? 0 : 7);
    }

    friend constexpr bool operator==(const CastlingFiles&, const CastlingFiles&) = default;
};

inline constexpr CastlingFiles CastlingFiles::STANDARD{};

}  // namespace quillmere_core::board
