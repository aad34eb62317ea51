#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "board/board.hpp"
#include "board/game_state.hpp"
#include "test_support.hpp"

using namespace quillmere_core::board;
using quillmere_test::parse_fen_or_die;
using quillmere_test::setup;

namespace {

constexpr std::string_view START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
constexpr std::string_view KNIGHT_DANCE = "g1f3 g8f6 f3g1 f6g8";

std::string repeat(std::string_view moves, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += text.empty() ? "" : " ";
        text += moves;
    }
    return text;
}

TEST(GameState, Outcome) {
    const std::string dance_once = repeat(KNIGHT_DANCE, 1);
    const std::string dance_twice = repeat(KNIGHT_DANCE, 2);
    struct Case {
        std::string_view fen;
        std::string_view moves;
        std::string_view state;
    };
    const Case cases[] = {
        {START, "", "InProgress"},
        {START, "f2f3 e7e5 g2g4 d8h4", "Win(Black)"},
        {"4k3/4Q3/4K3/8/8/8/8/8 b - - 0 1", "", "Win(White)"},
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "", "Draw(Stalemate)"},
        // Stalemate comes before the material rule.
        {"k7/2K5/1B6/8/8/8/8/8 b - - 0 1", "", "Draw(Stalemate)"},
        {"4k3/8/8/8/8/8/R7/4K3 w - - 99 80", "", "InProgress"},
        {"4k3/8/8/8/8/8/R7/4K3 w - - 100 80", "", "Draw(FiftyMoveRule)"},
        // A mate on the hundredth ply is still a mate.
        {"4k3/4Q3/4K3/8/8/8/8/8 b - - 100 80", "", "Win(White)"},
        // The fifty-move rule comes before the material rule.
        {"4k3/8/8/8/8/8/8/4K3 w - - 100 80", "", "Draw(FiftyMoveRule)"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "", "Draw(InsufficientMaterial)"},
        {START, dance_twice, "Draw(ThreefoldRepetition)"},
        {START, dance_once, "InProgress"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " / " + std::string(c.moves));
        EXPECT_EQ(debug_string(setup(c.fen, c.moves).state()), c.state);
    }
}

TEST(GameState, InsufficientMaterial) {
    struct Case {
        std::string_view fen;
        bool insufficient;
    };
    constexpr Case cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", true},
        {"4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", true},
        {"4k3/8/8/8/8/8/8/2B1K3 w - - 0 1", true},
        {"1n2k3/8/8/8/8/8/8/4K3 w - - 0 1", true},
        // Bishops on squares of one colour (f1 and c8 light, c1 and f8 dark).
        {"2b1k3/8/8/8/8/8/8/4KB2 w - - 0 1", true},
        {"4kb2/8/8/8/8/8/8/2B1K3 w - - 0 1", true},
        {"4kb2/8/8/8/8/8/8/4KB2 w - - 0 1", false},
        // Both bishops with one side, even on one colour.
        {"4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", false},
        {"4k3/8/8/8/8/8/8/2B1K1B1 w - - 0 1", false},
        {"4k3/8/8/8/8/8/8/1N2K1N1 w - - 0 1", false},
        {"1n2k3/8/8/8/8/8/8/1N2K3 w - - 0 1", false},
        {"2b1k3/8/8/8/8/8/8/1N2K3 w - - 0 1", false},
        {"2b1k3/8/8/8/8/8/8/1N2KB2 w - - 0 1", false},
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", false},
        {"4k3/4p3/8/8/8/8/8/2B1K3 w - - 0 1", false},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", false},
        {"3qk3/8/8/8/8/8/8/4K3 w - - 0 1", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse_fen_or_die(c.fen).check_draw_by_insufficient_material(), c.insufficient) << c.fen;
    }
}

TEST(GameState, Repetition) {
    // Black's pawn on d4 can take en passant after e2e4; without it the en
    // passant square left by e2e4 is of no use.
    constexpr std::string_view PAWN_ON_D4 = "rnbqkbnr/ppp1pppp/8/8/3p4/8/PPPPPPPP/RNBQKBNR w KQkq - 0 3";
    constexpr std::string_view BLACK_DANCE = "g8f6 g1f3 f6g8 f3g1";
    // A knight that can take on e5 and come back.
    constexpr std::string_view CAPTURE = "4k1n1/8/8/4p3/8/5N2/8/4K3 w - - 0 1";
    // King walks lose the castling right of the first round.
    constexpr std::string_view CASTLING = "4k3/8/8/8/8/8/8/4K2R w K - 0 1";
    constexpr std::string_view KING_WALK = "e1f1 e8d8 f1e1 d8e8";
    // The two white rooks trade squares every round: the placement repeats
    // although each rook has moved.
    constexpr std::string_view ROOKS = "4k1n1/8/8/8/8/8/1R6/R3K3 w - - 0 1";
    constexpr std::string_view ROOK_SWAP = "a1a2 g8f6 b2b1 f6g8 b1a1 g8f6 a2b2 f6g8";
    // Castling and its way back can never repeat: the right is gone.
    constexpr std::string_view CASTLED = "4k3/8/8/8/8/8/8/4K2R w K - 0 1";

    struct Case {
        std::string_view name;
        std::string_view fen;
        std::string moves;
        bool repetition;
    };
    const Case cases[] = {
        {"no history", START, "", false},
        {"second occurrence", START, repeat(KNIGHT_DANCE, 1), false},
        {"third occurrence", START, repeat(KNIGHT_DANCE, 2), true},
        {"fourth occurrence", START, repeat(KNIGHT_DANCE, 3), true},
        {"same placement, other side to move", START, repeat(KNIGHT_DANCE, 2) + " 0000", false},
        {"third occurrence of the position after Nf3", START, repeat(KNIGHT_DANCE, 2) + " g1f3", true},
        {"unusable en passant square", START, "e2e4 " + repeat(BLACK_DANCE, 2), true},
        {"usable en passant square", PAWN_ON_D4, "e2e4 " + repeat(BLACK_DANCE, 2), false},
        {"usable en passant square, later rounds", PAWN_ON_D4, "e2e4 " + repeat(BLACK_DANCE, 3), true},
        {"across a pawn move", START, repeat(KNIGHT_DANCE, 1) + " e2e3 e7e6 " + repeat(KNIGHT_DANCE, 1), false},
        // The knight returns to f3 after taking, so only the board's
        // material tells the positions apart.
        {"across a capture", CAPTURE, "f3g1 g8f6 g1f3 f6g8 f3e5 g8f6 e5f3 f6g8", false},
        {"after a capture", CAPTURE, "f3e5 " + repeat("g8f6 e5f3 f6g8 f3e5", 2), true},
        {"null moves", START, repeat("g1f3 0000 f3g1 0000", 2), true},
        {"null moves, second occurrence", START, "g1f3 0000 f3g1 0000", false},
        {"castling right lost since the oldest", CASTLING, repeat(KING_WALK, 2), false},
        {"castling right lost before all three", CASTLING, repeat(KING_WALK, 3), true},
        {"identical pieces trading squares", ROOKS, repeat(ROOK_SWAP, 2), true},
        {"identical pieces, second occurrence", ROOKS, repeat(ROOK_SWAP, 1), false},
        {"after castling", CASTLED, "e1g1 e8d8 " + repeat("g1h1 d8e8 h1g1 e8d8", 2), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(setup(c.fen, c.moves).check_draw_by_repetition(), c.repetition);
    }
}

}  // namespace
