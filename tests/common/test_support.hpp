#pragma once

// Helpers shared by the GoogleTest suites.

#include <gtest/gtest.h>

#include <algorithm>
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

// One or more ASCII digits.
inline bool is_digits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A move as the protocol writes it: two squares and an optional promotion
// letter.
inline bool is_move(std::string_view text) {
    const auto in = [](char c, char low, char high) { return c >= low && c <= high; };
    const bool promotion = text.size() == 5 && std::string_view("qrbn").find(text[4]) != std::string_view::npos;
    return (text.size() == 4 || promotion) && in(text[0], 'a', 'h') && in(text[1], '1', '8') &&
           in(text[2], 'a', 'h') && in(text[3], '1', '8');
}

}  // namespace quillmere_test
