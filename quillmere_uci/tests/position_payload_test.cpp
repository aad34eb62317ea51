/*
 * Checks the position command at two levels. parsing::position_body reads a body, fails without a
 * usable base and hands back the unread rest, while a whole line still yields a Position message
 * that records in unreadable and base_read what went wrong. Other tests compare the base, the
 * moves and the canonical text, and read that text again to get the same position. The fields of a
 * FEN are counted but not checked for meaning.
 */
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
    // The expected moves in playing order, up to the first word that is not a move. They are
    // converted with mv before the comparison.
    std::vector<std::string_view> moves;
    std::string_view text;                // canonical message text
};

TEST(PositionPayload, ParsesBaseAndMoves) {
    // Six words after "fen" are taken by count, whatever they are, so in "fen a b c d moves e2e4"
    // the words "moves" and "e2e4" become the fifth and sixth fields and no moves remain. An
    // upper-case promotion letter is accepted and written in lower case, as a2a1N shows.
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
        // The pointer is null for the starting position and otherwise points into the local
        // position, which must therefore stay alive and unchanged while it is used.
        const auto* fen = std::get_if<UCIPositionBase::Fen>(&position.base.value);
        // Stops the test when the kind of base differs from the expected one. That makes it valid
        // to dereference c.fen below whenever fen is not null.
        ASSERT_EQ(fen != nullptr, c.fen.has_value()) << c.line;
        if (fen) {
            EXPECT_EQ(fen->fen, *c.fen) << c.line;
        }
        std::vector<UCIMove> expected_moves;
        for (const std::string_view move : c.moves) {
            expected_moves.push_back(mv(move));
        }
        EXPECT_EQ(position.moves, expected_moves) << c.line;
        // The new message is given the position alone, so the text covers what was read and
        // carries no trace of a cut. For "e2e4 e7e5 xyz g1f3" it ends after e7e5.
        const std::string text = to_string(UCIMessage{UCIMessage::Position{position}});
        EXPECT_EQ(text, c.text) << c.line;
        // The canonical text reads back as the same position.
        EXPECT_EQ(payload<UCIMessage::Position>(text).position, position) << text;
    }
}

TEST(PositionPayload, FailsWithoutAUsableBase) {
    // The base is a whole word in exact case, so "startposition" and "Startpos" both fail. A FEN
    // needs all six fields: the two short ones here have four and five.
    const std::string_view bodies[] = {
        "", "moves e2e4", "startposition", "fen", "fen 8/8/8/4k3/8/8/8/4K3 w - -",
        "fen w x y z v", "Startpos",
    };
    for (const std::string_view body : bodies) {
        EXPECT_FALSE(parsing::position_body(body)) << body;
    }
}

// A `position` line that does not read in full is still a position message,
// carrying the reason: the engine refuses it instead of searching a cut
// position or the one before. What did read is kept.
TEST(PositionPayload, LinesThatDoNotReadInFullCarryTheReason) {
    struct Case {
        std::string_view line;
        std::string_view reason;  // after "Could not read position: "
        // False when no base could be read. The position then still prints as "startpos", the same
        // as one really asked for, so a caller has to look at this flag to tell the two apart.
        bool base_read;
        std::string_view text;  // of what did read
    };
    // The reason names the first word that could not be used, and reading stops there. After "e2e4
    // zzzz e7e5" one move is kept and e7e5 is lost although it is well formed, since playing it
    // without the missing move would give a different game. A second "moves" is read as a move and
    // refused, and so is 0000.
    const Case cases[] = {
        {"position", "it names no position (startpos or fen)", false, "position startpos"},
        {"position e2e4", "e2e4 is neither startpos nor fen", false, "position startpos"},
        {"position Startpos", "Startpos is neither startpos nor fen", false, "position startpos"},
        {"position moves e2e4", "moves is neither startpos nor fen", false, "position startpos"},
        {"position fen", "the fen has 0 of its 6 fields", false, "position startpos"},
        {"position fen 8/8/8/4k3/8/8/8/4K3 w - -", "the fen has 4 of its 6 fields", false, "position startpos"},
        // A short FEN holding a command word is still a short FEN.
        {"position fen a b c d e", "the fen has 5 of its 6 fields", false, "position startpos"},
        {"position startpos e7e5", "e7e5 where moves or the end of the line should be", true, "position startpos"},
        {"position fen a b c d e f g moves e2e4", "g where moves or the end of the line should be", true,
         "position fen a b c d e f"},
        {"position startpos moves zzzz", "zzzz is not a move", true, "position startpos"},
        {"position startpos moves e2e4 zzzz e7e5", "zzzz is not a move", true, "position startpos moves e2e4"},
        {"position startpos moves e2e4 e7e5 xyz g1f3", "xyz is not a move", true,
         "position startpos moves e2e4 e7e5"},
        {"position startpos moves e2e4 e9e5", "e9e5 is not a move", true, "position startpos moves e2e4"},
        {"position startpos moves e2e4 0000", "0000 is not a move", true, "position startpos moves e2e4"},
        {"position startpos moves e7", "e7 is not a move", true, "position startpos"},
        {"position startpos moves e2e4 @@@@", "@@@@ is not a move", true, "position startpos moves e2e4"},
        {"position startpos moves e2e4 moves e7e5", "moves is not a move", true, "position startpos moves e2e4"},
    };
    for (const Case& c : cases) {
        const auto message = payload<UCIMessage::Position>(c.line);
        // The reason is optional, and an absent one never equals a string, so this also fails when
        // a line was wrongly taken as read in full.
        EXPECT_EQ(message.unreadable, "Could not read position: " + std::string(c.reason)) << c.line;
        EXPECT_EQ(message.base_read, c.base_read) << c.line;
        EXPECT_EQ(to_string(UCIMessage{message}), c.text) << c.line;
    }
    // Lines read in full say nothing.
    for (const std::string_view line : {"position startpos", "position startpos moves", "position startpos moves e2e4 ",
                                        "position fen a b c d e f moves e2e4"}) {
        // A bare "moves" and a trailing blank both count as read in full, because nothing is left
        // over that would need a reason.
        const auto message = payload<UCIMessage::Position>(line);
        EXPECT_EQ(message.unreadable, std::nullopt) << line;
        EXPECT_TRUE(message.base_read) << line;
    }
}

TEST(PositionPayload, LeavesTheUnreadRest) {
    const auto parsed = parsing::position_body("startpos moves e2e4 xyz g1f3");
    ASSERT_TRUE(parsed);
    // The rest starts at the word that stopped the reading, without the blank in front of it, and
    // includes the good move g1f3 behind it. The call still succeeds, so a caller that ignores the
    // rest would not notice the cut.
    EXPECT_EQ(parsed->rest, "xyz g1f3");
    const auto no_moves = parsing::position_body("startpos e2e4");
    ASSERT_TRUE(no_moves);
    // Without the word "moves" a move behind the base is not read at all and stays in the rest.
    EXPECT_EQ(no_moves->rest, "e2e4");
}

TEST(PositionPayload, FormatsBases) {
    EXPECT_EQ(to_string(UCIPositionBase{UCIPositionBase::StartPos{}}), "startpos");
    // The FEN text is written as stored, without a check, which is why placeholder fields do here.
    // The word "position" belongs to the message, so neither a base nor a UCIPosition writes it.
    EXPECT_EQ(to_string(UCIPositionBase{UCIPositionBase::Fen{"a b c d e f"}}), "fen a b c d e f");
    EXPECT_EQ(to_string(UCIPosition{UCIPositionBase{UCIPositionBase::StartPos{}},
                                    {mv("e2e4"), mv("e7e5")}}),
              "startpos moves e2e4 e7e5");
}

}  // namespace
