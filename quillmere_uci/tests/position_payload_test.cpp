#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "parsing/position.hpp"
#include "test_helpers.hpp"

using namespace quillmere_uci;
using quillmere_uci::test_support::mv;
using quillmere_uci::test_support::payload;

namespace {

struct PositionCase {
    std::string_view line;
    std::optional<std::string_view> fen;  // none: the starting position
    std::vector<std::string_view> moves;
    std::string_view text;                // canonical message text
};

TEST(PositionPayload, ParsesBaseAndMoves) {
    const PositionCase cases[] = {
        {"position startpos", {}, {}, "position startpos"},
        {"position startpos moves", {}, {}, "position startpos"},
        {"position startpos e2e4", {}, {}, "position startpos"},
        {"position startpos moves e2e4", {}, {"e2e4"}, "position startpos moves e2e4"},
        {"position startpos moves e2e4 e7e5 xyz g1f3", {}, {"e2e4", "e7e5"},
         "position startpos moves e2e4 e7e5"},
        {"position startpos moves e7e8q  a2a1N", {}, {"e7e8q", "a2a1n"},
         "position startpos moves e7e8q a2a1n"},
        {"position fen 8/8/8/4k3/8/8/8/4K3 w - - 0 1 moves e1d1", "8/8/8/4k3/8/8/8/4K3 w - - 0 1",
         {"e1d1"}, "position fen 8/8/8/4k3/8/8/8/4K3 w - - 0 1 moves e1d1"},
        // Runs of blanks between the fields collapse to single spaces.
        {"position  fen   8/8/8/4k3/8/8/8/4K3 \t w  -  - 0    1", "8/8/8/4k3/8/8/8/4K3 w - - 0 1",
         {}, "position fen 8/8/8/4k3/8/8/8/4K3 w - - 0 1"},
        // The fields are not checked here, and a seventh word is not a field.
        {"position fen a b c d e f", "a b c d e f", {}, "position fen a b c d e f"},
        {"position fen a b c d e f g moves e2e4", "a b c d e f", {}, "position fen a b c d e f"},
        {"position fen a b c d moves e2e4", "a b c d moves e2e4", {}, "position fen a b c d moves e2e4"},
        // Words in front of the command are skipped.
        {"please position startpos moves d2d4", {}, {"d2d4"}, "position startpos moves d2d4"},
    };
    for (const PositionCase& c : cases) {
        const UCIPosition position = payload<UCIMessage::Position>(c.line).position;
        const auto* fen = std::get_if<UCIPositionBase::Fen>(&position.base.value);
        ASSERT_EQ(fen != nullptr, c.fen.has_value()) << c.line;
        if (fen) {
            EXPECT_EQ(fen->fen, *c.fen) << c.line;
        }
        std::vector<UCIMove> expected_moves;
        for (const std::string_view move : c.moves) {
            expected_moves.push_back(mv(move));
        }
        EXPECT_EQ(position.moves, expected_moves) << c.line;
        const std::string text = to_string(UCIMessage{UCIMessage::Position{position}});
        EXPECT_EQ(text, c.text) << c.line;
        // The canonical text reads back as the same position.
        EXPECT_EQ(payload<UCIMessage::Position>(text).position, position) << text;
    }
}

TEST(PositionPayload, FailsWithoutAUsableBase) {
    const std::string_view bodies[] = {
        "", "moves e2e4", "startposition", "fen", "fen 8/8/8/4k3/8/8/8/4K3 w - -",
        "fen w x y z v", "Startpos",
    };
    for (const std::string_view body : bodies) {
        EXPECT_FALSE(parsing::position_body(body)) << body;
        const std::string line = "position " + std::string(body);
        EXPECT_FALSE(parse_uci_message(line)) << line;
    }
    // After a failed body the line is searched on from the next word, so a
    // short FEN that happens to contain a command word yields that command.
    EXPECT_EQ(to_string(test_support::parse_ok("position fen a b c d e")), "d");
}

TEST(PositionPayload, LeavesTheUnreadRest) {
    const auto parsed = parsing::position_body("startpos moves e2e4 xyz g1f3");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->rest, "xyz g1f3");
    const auto no_moves = parsing::position_body("startpos e2e4");
    ASSERT_TRUE(no_moves);
    EXPECT_EQ(no_moves->rest, "e2e4");
}

TEST(PositionPayload, FormatsBases) {
    EXPECT_EQ(to_string(UCIPositionBase{UCIPositionBase::StartPos{}}), "startpos");
    EXPECT_EQ(to_string(UCIPositionBase{UCIPositionBase::Fen{"a b c d e f"}}), "fen a b c d e f");
    EXPECT_EQ(to_string(UCIPosition{UCIPositionBase{UCIPositionBase::StartPos{}},
                                    {mv("e2e4"), mv("e7e5")}}),
              "startpos moves e2e4 e7e5");
}

}  // namespace
