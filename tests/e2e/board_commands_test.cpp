/*
 * Drives the engine executable through its text commands and checks how it sets, shows, changes
 * and scores its board. Each test starts a process of its own, so board, move history and settings
 * begin fresh. Commands are sent one after another, then the replies are compared as exact text:
 * ordinary output is collected through `sync`, while refusals of a position or a search are read
 * from the error stream. Board state is observed through the FEN and hash that the `d` command
 * prints.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine_process.hpp"

using quillmere_test::EngineProcess;

namespace {

// The three lines of `d` after the picture: summary, FEN and hash.
struct Display {
    std::vector<std::string> lines;
    // Counted from the end, so the picture above doesn't matter. The text keeps its "FEN: "
    // prefix, and fewer than two lines give an empty string.
    std::string fen() const { return lines.size() >= 2 ? lines[lines.size() - 2] : ""; }
    std::string hash() const { return lines.empty() ? "" : lines.back(); }
};

// `sync` also returns output of earlier commands not yet read, which would come before the
// picture. Collect that first if the lines are to be indexed from the front.
Display show(EngineProcess& engine) {
    engine.send("d");
    return Display{engine.sync()};
}

}  // namespace

TEST(BoardCommands, PositionWithMovesThenDisplay) {
    EngineProcess engine(QUILLMERE_BINARY);
    engine.send("position startpos moves e2e4 e7e5");
    const auto display = show(engine);
    // 17 picture lines, the file line, three summary lines, FEN, hash.
    ASSERT_EQ(display.lines.size(), 23u);
    EXPECT_EQ(display.lines[0], "+---+---+---+---+---+---+---+---+");
    EXPECT_EQ(display.lines[1], "|*r |*n |*b |*q |*k |*b |*n |*r | 8");
    EXPECT_EQ(display.lines[17], "  a   b   c   d   e   f   g   h");
    EXPECT_EQ(display.lines[18], "Move 2 -- White to move");
    // The square behind a double push is reported even when no pawn can capture there: White's
    // only advanced pawn stands on e4, not on d5 or f5.
    EXPECT_EQ(display.lines[19], "Castling rights: KQkq\tEn passant available on e6");
    EXPECT_EQ(display.lines[20], "Plies since last capture or pawn push: 0");
    EXPECT_EQ(display.fen(), "FEN: rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2");
    EXPECT_TRUE(display.hash().starts_with("ZobristHash(0x")) << display.hash();

    // The same position from its FEN has the same hash.
    engine.send("position fen rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2");
    EXPECT_EQ(show(engine).hash(), display.hash());
}

// The moves after an illegal one cannot belong to the game the GUI means:
// the list ends there, and no search runs until a position is set in full.
TEST(BoardCommands, IllegalMoveInPositionEndsTheListAndRefusesSearches) {
    EngineProcess engine(QUILLMERE_BINARY);
    // After the first e2e4 the square e2 is empty, so the repeat is illegal. The e7e5 behind it
    // would be legal for Black but must not be played, as the FEN below shows with Black still to
    // move.
    engine.send("position startpos moves e2e4 e2e4 e7e5 e1e3 g1f3");
    EXPECT_EQ(engine.read_error_line(), "Invalid move received: e2e4");
    EXPECT_EQ(show(engine).fen(), "FEN: rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    engine.send("go depth 3");
    EXPECT_EQ(engine.read_line(), "bestmove 0000");
    EXPECT_EQ(engine.read_error_line(),
              "Not searching: the last position was refused (Invalid move received: e2e4)");
    engine.send("position startpos moves e2e4 e7e5");
    engine.send("go depth 1");
    std::optional<std::string> line;
    // Skips the search's progress lines. The loop also ends when no line comes, which the
    // assertion after it tells apart from a real answer.
    while ((line = engine.read_line()) && !line->starts_with("bestmove ")) {
    }
    ASSERT_TRUE(line);
    EXPECT_NE(*line, "bestmove 0000");
}

TEST(BoardCommands, BadFenKeepsTheBoardAndItsMoves) {
    EngineProcess engine(QUILLMERE_BINARY);
    engine.send("position startpos moves d2d4");
    const std::string before = show(engine).fen();

    struct Case {
        const char* line;
        const char* error;
    };
    // Each case fails a different check. "a" is a board of one rank, reported before its letter is
    // looked at. The crowded board has 26 white queens, so 25 would be promoted where eight pawns
    // allow eight. In the last, the rook on e2 checks e8 with White to move.
    const Case cases[] = {
        {"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w KQkq - 0 1 moves e2e4",
         "Could not parse fen: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w KQkq - 0 1 "
         "(Unknown piece `X` encountered)"},
        {"position fen a b c d e f", "Could not parse fen: a b c d e f (Expected 8 ranks in board string but found 1)"},
        {"position fen 8/8/8/8/8/8/8/K7 w - - 0 1",
         "Could not parse fen: 8/8/8/8/8/8/8/K7 w - - 0 1 (Expected exactly one black king but found 0)"},
        {"position fen 4k3/8/8/8/8/8/8/3KK3 w - - 0 1",
         "Could not parse fen: 4k3/8/8/8/8/8/8/3KK3 w - - 0 1 (Expected exactly one white king but found 2)"},
        {"position fen QQQQQQpk/Q4Qpp/Q5QQ/Q6Q/Q6Q/Q6Q/1Q4QQ/KQQQQQQ1 w - - 0 1 moves a1a2",
         "Could not parse fen: QQQQQQpk/Q4Qpp/Q5QQ/Q6Q/Q6Q/Q6Q/1Q4QQ/KQQQQQQ1 w - - 0 1 (No game can reach the "
         "white material: more pawns or promoted pieces than eight pawns allow)"},
        {"position fen 4k3/8/8/8/8/8/4R3/4K3 w - - 0 1",
         "Could not parse fen: 4k3/8/8/8/8/8/4R3/4K3 w - - 0 1 (The side not to move is in check)"},
    };
    for (const auto& c : cases) {
        engine.send(c.line);
        EXPECT_EQ(engine.read_error_line(), c.error) << c.line;
        // Neither the refused FEN nor the moves listed after it may touch the board, so d2d4 stays
        // played.
        EXPECT_EQ(show(engine).fen(), before) << c.line;
    }
}

TEST(BoardCommands, MakeMoveAndUndoMove) {
    EngineProcess engine(QUILLMERE_BINARY);
    engine.send("undomove");  // nothing to undo: silent
    engine.send("makemove e2e4");
    engine.send("m e7e5");
    engine.send("makemove e2e5");
    EXPECT_EQ(engine.sync(), (std::vector<std::string>{"Move e2e5 was invalid"}));
    EXPECT_EQ(show(engine).fen(), "FEN: rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2");

    // Three undos meet two moves, since the refused e2e5 was never recorded; the third finds
    // nothing and prints no line.
    engine.send("undomove");
    engine.send("u");
    engine.send("u");
    EXPECT_EQ(engine.sync(), (std::vector<std::string>{"Undid move e7e5", "Undid move e2e4"}));
    EXPECT_EQ(show(engine).fen(), "FEN: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
}

TEST(BoardCommands, MakeMoveSpellingsOfCastlingAndPromotion) {
    EngineProcess engine(QUILLMERE_BINARY);
    engine.send("position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    engine.send("makemove e1h1");  // the king takes its own rook: castling
    engine.send("makemove e8g8");  // f8 is attacked by the rook now on f1
    // The rook on a1 attacks a8, but only the king's own path e8, d8, c8 matters. Castling neither
    // captures nor moves a pawn, so the halfmove clock reaches 2.
    engine.send("makemove e8a8");
    EXPECT_EQ(engine.sync(), (std::vector<std::string>{"Move e8g8 was invalid"}));
    EXPECT_EQ(show(engine).fen(), "FEN: 2kr3r/8/8/8/8/8/8/R4RK1 w - - 2 2");

    engine.send("position fen 4k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
    engine.send("makemove b7b8");  // a promotion needs its letter
    engine.send("makemove b7b8n");
    engine.send("undomove");
    EXPECT_EQ(engine.sync(), (std::vector<std::string>{"Move b7b8 was invalid", "Undid move b7b8n"}));
}

TEST(BoardCommands, MakeMoveWithoutAMoveAndNoSearchYet) {
    EngineProcess engine(QUILLMERE_BINARY);
    engine.send("makemove");
    engine.send("m xyz");
    // Text that is no move at all is answered like a missing one, unlike a well-formed illegal
    // move, which gets "was invalid".
    EXPECT_EQ(engine.sync(), (std::vector<std::string>{"No best move found in TT", "No best move found in TT"}));
}

TEST(BoardCommands, EvalPrintsTheWhiteViewScore) {
    EngineProcess engine(QUILLMERE_BINARY);
    engine.send("eval");
    engine.send("position startpos moves e2e4");
    engine.send("eval");
    engine.send("position fen 4k3/8/8/8/8/8/8/3QK3 b - - 0 1");
    engine.send("eval");
    const auto lines = engine.sync();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "+0.00");
    EXPECT_EQ(lines[1][0], '+');  // the same score whichever side is to move
    EXPECT_EQ(lines[2][0], '+');  // a queen up for White, Black to move
    // "+0.00" also starts with a plus, so the sign alone would not prove an advantage.
    EXPECT_NE(lines[2], "+0.00");
}
