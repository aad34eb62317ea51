#pragma once

// Random legal endgame positions of a given material, for the tablebase
// tests and benchmarks.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "board/board.hpp"
#include "test_positions.hpp"

namespace quillmere_test {

// `count` legal positions of a material in the tables' naming ("KRPvKR": the
// first side White), either side to move, halfmove clock 0, no castling or
// en passant, each with at least one legal move. Reproducible from the seed.
inline std::vector<quillmere_core::board::Board> random_endgame_positions(std::string_view material,
                                                                           std::size_t count, std::uint64_t seed) {
    TestRng rng(seed);
    std::vector<quillmere_core::board::Board> boards;
    while (boards.size() < count) {
        std::string squares(64, '.');
        bool white = true;
        for (const char c : material) {
            if (c == 'v') {
                white = false;
                continue;
            }
            std::uint32_t square;
            do {
                square = rng.below(64);
            } while (squares[square] != '.' || (c == 'P' && (square < 8 || square >= 56)));
            squares[square] = white ? c : static_cast<char>(c - 'A' + 'a');
        }
        std::string fen;
        for (int rank = 7; rank >= 0; --rank) {
            int empty = 0;
            for (int file = 0; file < 8; ++file) {
                const char c = squares[rank * 8 + file];
                if (c == '.') {
                    ++empty;
                    continue;
                }
                if (empty > 0) fen += static_cast<char>('0' + empty);
                empty = 0;
                fen += c;
            }
            if (empty > 0) fen += static_cast<char>('0' + empty);
            if (rank > 0) fen += '/';
        }
        fen += rng.below(2) ? " w - - 0 1" : " b - - 0 1";
        auto parsed = quillmere_core::board::Board::try_parse_fen(fen);
        if (parsed && parsed->legal_moves().size() > 0) boards.push_back(std::move(parsed).value());
    }
    return boards;
}

}  // namespace quillmere_test
