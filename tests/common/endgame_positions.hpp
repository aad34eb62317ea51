#pragma once

// Random legal endgame positions of a given material, for the tablebase
// tests and benchmarks.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "board/board.hpp"
#include "tablebase.hpp"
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
        std::string fen = quillmere_engine::tablebase::random_placement(material, [&rng] { return rng.below(64); });
        fen += rng.below(2) ? " w - - 0 1" : " b - - 0 1";
        auto parsed = quillmere_core::board::Board::try_parse_fen(fen);
        if (parsed && parsed->legal_moves().size() > 0) boards.push_back(std::move(parsed).value());
    }
    return boards;
}

}  // namespace quillmere_test
