#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "board/piece.hpp"
#include "board/square.hpp"
#include "util/result.hpp"

namespace quillmere_core::board {

// A move as the protocol spells it ("e2e4", "e7e8q"): squares and an
// optional promotion, nothing else. A position turns it into a Move.
struct UCIMove {
    Square from;
    Square to;
    std::optional<PieceType> promotion;

    friend bool operator==(const UCIMove&, const UCIMove&) = default;
};

[[nodiscard]] std::string to_string(const UCIMove& move);

struct ParseUCIMoveError {
    enum class Kind { WrongLength, InvalidSquare, InvalidPromoTarget };

    Kind kind;
    std::string square_text;   // InvalidSquare: the two characters that failed
    char32_t character = 0;    // InvalidPromoTarget: the offending character

    [[nodiscard]] std::string text() const;
    friend bool operator==(const ParseUCIMoveError&, const ParseUCIMoveError&) = default;
};

[[nodiscard]] util::Result<UCIMove, ParseUCIMoveError> parse_uci_move(std::string_view text);

}  // namespace quillmere_core::board
