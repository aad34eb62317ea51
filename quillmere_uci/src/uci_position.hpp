#pragma once

#include <string>
#include <variant>
#include <vector>

#include "board/uci_move.hpp"

namespace quillmere_uci {

using quillmere_core::board::UCIMove;

// Where a `position` command starts: the standard starting position or a FEN
// text. The FEN is kept exactly as received (its six fields joined by single
// spaces) and checked only when a board is set up from it.
struct UCIPositionBase {
    struct StartPos {
        friend bool operator==(const StartPos&, const StartPos&) = default;
    };
    struct Fen {
        std::string fen;
        friend bool operator==(const Fen&, const Fen&) = default;
    };

    std::variant<StartPos, Fen> value;

    friend bool operator==(const UCIPositionBase&, const UCIPositionBase&) = default;
};

// The payload of `position`: a base and the moves played from it, in order.
// The moves are not checked against any position here.
struct UCIPosition {
    UCIPositionBase base;
    std::vector<UCIMove> moves;

    friend bool operator==(const UCIPosition&, const UCIPosition&) = default;
};

// "startpos" or "fen " + the FEN text.
[[nodiscard]] std::string to_string(const UCIPositionBase& base);
// The base, then " moves" and each move when there are any.
[[nodiscard]] std::string to_string(const UCIPosition& position);

}  // namespace quillmere_uci
