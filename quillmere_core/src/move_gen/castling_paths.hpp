#pragma once

#include <array>
#include <cstdint>

#include "board/bitboard.hpp"
#include "board/castling.hpp"
#include "board/piece.hpp"
#include "board/square.hpp"

namespace quillmere_core::move_gen {

using board::Bitboard;
using board::Square;

// What the legal move generator needs to know about each castling right,
// worked out once from where the castling king and rooks of the game start.
// Whatever their start squares, the king ends on the g- or c-file and the
// rook beside it on the inner side (f- or d-file); standard castling is the
// case of the king on the e-file and the rooks in the corners.
struct CastlingPaths {
    struct Path {
        // Every square the king or the rook crosses or lands on, but for
        // their own start squares: these must be empty.
        Bitboard crossed;
        // The king's path after its start square, its destination included:
        // these must not be attacked.
        Bitboard king_path;
        Square rook;
        Square king_to;
        Square rook_to;
        // A rook in the corner has nothing beyond it on the rank; a rook off
        // its corner may have shielded the king's destination from an enemy
        // rook or queen further along, which its move uncovers.
        bool rook_in_corner;

        friend constexpr bool operator==(const Path&, const Path&) = default;
    };

    std::array<Square, 2> king;  // by colour index
    std::array<Path, 4> paths;   // by right index
    // The paths of standard chess: the king on the e-file, the rooks in the
    // corners.
    bool standard;

    constexpr explicit CastlingPaths(const board::CastlingFiles& files)
        : king(), paths(), standard(files == board::CastlingFiles::STANDARD) {
        for (const board::Color c : {board::Color::White, board::Color::Black}) {
            king[board::color_index(c)] = files.king_square(c);
        }
        for (unsigned i = 0; i < 4; ++i) {
            const board::Castling right(static_cast<std::uint8_t>(1u << i));
            const bool kingside = right.intersects(board::Castling::KINGSIDE);
            const unsigned rank = i < 2 ? 0 : 7;
            const unsigned king_file = files.king[i / 2];
            const unsigned rook_file = files.rook[i];
            const unsigned king_to = kingside ? 6 : 2;
            const unsigned rook_to = kingside ? 5 : 3;
            const unsigned king_path = span(king_file, king_to) & ~(1u << king_file);
            const unsigned crossed = (span(king_file, king_to) | span(rook_file, rook_to)) &
                                     ~((1u << king_file) | (1u << rook_file));
            paths[i] = Path{on_rank(crossed, rank),
                            on_rank(king_path, rank),
                            board::make_square(rook_file, rank),
                            board::make_square(king_to, rank),
                            board::make_square(rook_to, rank),
                            rook_file == 0 || rook_file == 7};
        }
    }

    static const CastlingPaths STANDARD;

    friend constexpr bool operator==(const CastlingPaths&, const CastlingPaths&) = default;

private:
    // The files from a to b, both included, as a set of file bits.
    [[nodiscard]] static constexpr unsigned span(unsigned a, unsigned b) {
        const unsigned low = a < b ? a : b;
        const unsigned high = a < b ? b : a;
        return ((2u << high) - 1) & ~((1u << low) - 1);
    }
    [[nodiscard]] static constexpr Bitboard on_rank(unsigned files, unsigned rank) {
        return Bitboard(std::uint64_t{files} << (8 * rank));
    }
};

inline constexpr CastlingPaths CastlingPaths::STANDARD{board::CastlingFiles::STANDARD};

}  // namespace quillmere_core::move_gen
