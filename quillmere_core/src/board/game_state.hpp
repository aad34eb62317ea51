#pragma once

// The outcome of a game under the rules of chess. Board::state and the two
// draw checks are declared with the board and defined in game_state.cpp.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "board/board.hpp"
#include "board/piece.hpp"

namespace quillmere_core::board {

enum class DrawReason : std::uint8_t { Stalemate, ThreefoldRepetition, FiftyMoveRule, InsufficientMaterial };

struct GameState {
    struct InProgress {
        friend bool operator==(const InProgress&, const InProgress&) = default;
    };
    struct Draw {
        DrawReason reason;
        friend bool operator==(const Draw&, const Draw&) = default;
    };
    // That side has given mate.
    struct Win {
        Color winner;
        friend bool operator==(const Win&, const Win&) = default;
    };

    std::variant<InProgress, Draw, Win> value;

    constexpr GameState(InProgress s) : value(s) {}
    constexpr GameState(Draw s) : value(s) {}
    constexpr GameState(Win s) : value(s) {}

    [[nodiscard]] bool is_in_progress() const { return std::holds_alternative<InProgress>(value); }

    friend bool operator==(const GameState&, const GameState&) = default;
};

// "Stalemate", "ThreefoldRepetition", "FiftyMoveRule", "InsufficientMaterial".
[[nodiscard]] std::string_view debug_string(DrawReason reason);
// "InProgress", "Draw(FiftyMoveRule)", "Win(Black)".
[[nodiscard]] std::string debug_string(const GameState& state);

}  // namespace quillmere_core::board
