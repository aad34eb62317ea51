#pragma once

// Moves by their UCI text, for tests that build positions and lines by hand.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "board/board.hpp"
#include "board/move_repr.hpp"

namespace quillmere_engine_test {

// The legal move the text names in the position; a test failure (and the
// value 0) when there is none.
inline quillmere_core::board::Move legal_move(const quillmere_core::board::Board& board, std::string_view uci) {
    const auto parsed = quillmere_core::board::parse_uci_move(uci);
    const auto move = parsed ? board.get_move(parsed->from, parsed->to, parsed->promotion)
                             : quillmere_core::board::OptionalMove();
    if (!move) {
        ADD_FAILURE() << uci << " is not legal in " << board.fen();
        return quillmere_core::board::Move(0);
    }
    return move.move();
}

// The moves' UCI texts, separated by blanks.
template <typename Moves>
std::string uci_text(const Moves& moves) {
    std::string text;
    for (const quillmere_core::board::Move move : moves) {
        if (!text.empty()) text += ' ';
        text += quillmere_core::board::to_string(move.to_uci());
    }
    return text;
}

}  // namespace quillmere_engine_test
