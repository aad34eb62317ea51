#pragma once

// Helpers shared by the GoogleTest suites.

#include <gtest/gtest.h>

#include <string_view>

#include "board/board.hpp"
#include "test_positions.hpp"

namespace quillmere_test {

// Sanitizer and debug builds run the move generator far slower, so deep
// counts stop earlier there.
#if defined(QUILLMERE_CHECKS) || defined(__SANITIZE_ADDRESS__)
inline constexpr bool SLOW_BUILD = true;
#else
inline constexpr bool SLOW_BUILD = false;
#endif

// The position of a FEN after the given space-separated moves; "0000"
// passes the turn. An illegal move fails the test and is skipped.
inline quillmere_core::board::Board setup(std::string_view fen, std::string_view moves) {
    auto board = parse_fen_or_die(fen);
    while (!moves.empty()) {
        const auto space = moves.find(' ');
        const std::string_view uci = moves.substr(0, space);
        if (uci == "0000") {
            board.push_null_move();
        } else if (!board.push_uci(uci)) {
            ADD_FAILURE() << "setup move " << uci << " is not legal";
        }
        moves = space == std::string_view::npos ? std::string_view() : moves.substr(space + 1);
    }
    return board;
}

}  // namespace quillmere_test
