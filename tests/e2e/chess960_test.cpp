// UCI_Chess960 through the binary: the option, Chess960 FENs, castling
// written and read as the king taking its rook, and the standard text with
// the option off.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "board/board.hpp"
#include "engine_process.hpp"
#include "test_support.hpp"

using quillmere_core::board::Board;
using quillmere_test::EngineProcess;

namespace {

// White's only legal move is castling kingside with the king on g1: the
// rook goes from h1 to f1 and the king stays.
constexpr const char* ONLY_CASTLING = "k4r2/8/8/8/8/7p/r6P/6KR w H - 0 1";
constexpr const char* AFTER_ONLY_CASTLING = "k4r2/8/8/8/8/7p/r6P/5RK1 b - - 1 1";
// The position after 1. e4 e5 2. Nf3 Nc6 3. Bc4 Nf6: White may castle.
constexpr const char* ITALIAN = "position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6";
constexpr const char* ITALIAN_CASTLED = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 5 4";

void enable_chess960(EngineProcess& engine) { engine.send("setoption name UCI_Chess960 value true"); }

// The line of `d` that starts with the prefix.
std::string display_line(EngineProcess& engine, const std::string& prefix) {
    engine.send("d");
    for (const std::string& line : engine.sync()) {
        if (line.starts_with(prefix)) {
            return line;
        }
    }
    return "";
}

// The bestmove of a search and the last pv before it.
struct Search {
    std::string bestmove;
    std::string pv;
};

Search search(EngineProcess& engine, const std::string& go) {
    engine.send(go);
    Search result;
    while (const auto line = engine.read_line()) {
        if (const auto at = line->find(" pv "); line->starts_with("info ") && at != std::string::npos) {
            result.pv = line->substr(at + 4);
        }
        if (line->starts_with("bestmove ")) {
            result.bestmove = line->substr(9);
            break;
        }
    }
    return result;
}

}  // namespace

TEST(Chess960Uci, DeclaresTheOptionAfterTheEarlierOnes) {
    EngineProcess engine(QUILLMERE_BINARY);
    engine.send("uci");
    const auto lines = engine.read_until("uciok");
    const auto at = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line); };
    const auto chess960 = at("option name UCI_Chess960 type check default false");
    ASSERT_NE(chess960, lines.end());
    EXPECT_EQ(chess960 - 1, at("option name Clear Hash type button"));
}

// The only legal move is castling: the search, the table and the undo all
// write it as the king taking its rook, and that text is read back.
TEST(Chess960Uci, WritesCastlingAsTheKingTakingItsRook) {
    EngineProcess engine(QUILLMERE_BINARY);
    enable_chess960(engine);
    engine.send(std::string("position fen ") + ONLY_CASTLING);
    const Search result = search(engine, "go depth 3");
    EXPECT_EQ(result.bestmove, "g1h1");
    EXPECT_TRUE(result.pv.starts_with("g1h1")) << result.pv;

    engine.send("getpv");
    EXPECT_TRUE(engine.sync().at(0).starts_with("PV: g1h1")) << "getpv";
    engine.send("ttentry");
    const auto entry = engine.sync();
    EXPECT_NE(std::find(entry.begin(), entry.end(), "best_move=g1h1"), entry.end());

    engine.send("makemove");
    EXPECT_EQ(engine.sync(), std::vector<std::string>{"Using best move from TT: g1h1"});
    EXPECT_EQ(display_line(engine, "FEN: "), std::string("FEN: ") + AFTER_ONLY_CASTLING);
    engine.send("undomove");
    EXPECT_EQ(engine.sync(), std::vector<std::string>{"Undid move g1h1"});

    engine.send(std::string("position fen ") + ONLY_CASTLING + " moves g1h1");
    EXPECT_EQ(display_line(engine, "FEN: "), std::string("FEN: ") + AFTER_ONLY_CASTLING);
    EXPECT_EQ(display_line(engine, "Castling rights: "), "Castling rights: -");
    engine.close_input();
    EXPECT_EQ(engine.read_all_errors(), "");
}

// A Chess960 FEN in Shredder-FEN, a castling move in the game's moves, and
// `d` after it: the rights left written in X-FEN (the inner e8 rook by its
// file, the a8 rook as q).
TEST(Chess960Uci, ReadsChess960FensAndCastlingMoves) {
    EngineProcess engine(QUILLMERE_BINARY);
    enable_chess960(engine);
    engine.send("position fen rk2r2r/ppppppp1/8/8/8/8/PPPPPPP1/RK2R2R w EAea - 0 1");
    EXPECT_EQ(display_line(engine, "FEN: "), "FEN: rk2r2r/ppppppp1/8/8/8/8/PPPPPPP1/RK2R2R w EQeq - 0 1");
    engine.send("position fen rk2r2r/ppppppp1/8/8/8/8/PPPPPPP1/RK2R2R w EAea - 0 1 moves b1a1 b8e8");
    EXPECT_EQ(display_line(engine, "FEN: "), "FEN: r4rkr/ppppppp1/8/8/8/8/PPPPPPP1/2KRR2R w - - 2 2");
    engine.send("position fen rk2r2r/ppppppp1/8/8/8/8/PPPPPPP1/RK2R2R w EAea - 0 1 moves b1a1");
    EXPECT_EQ(display_line(engine, "Castling rights: "), "Castling rights: eq");

    // The standard start position: its castling is e1h1 now.
    engine.send(std::string(ITALIAN) + " e1h1");
    EXPECT_EQ(display_line(engine, "FEN: "), std::string("FEN: ") + ITALIAN_CASTLED);
    engine.send("undomove");
    EXPECT_EQ(engine.sync(), std::vector<std::string>{"Undid move e1h1"});
    engine.close_input();
    EXPECT_EQ(engine.read_all_errors(), "");
}

// With the option off (or switched off again) castling is written e1g1
// and file letters in the castling field are refused.
TEST(Chess960Uci, StandardTextWithTheOptionOff) {
    EngineProcess engine(QUILLMERE_BINARY);
    for (const char* setting : {"", "setoption name UCI_Chess960 value false"}) {
        SCOPED_TRACE(setting);
        if (*setting != '\0') {
            enable_chess960(engine);
            engine.send(setting);
        }
        for (const char* castling : {" e1g1", " e1h1"}) {
            engine.send(std::string(ITALIAN) + castling);
            EXPECT_EQ(display_line(engine, "FEN: "), std::string("FEN: ") + ITALIAN_CASTLED);
            engine.send("undomove");
            EXPECT_EQ(engine.sync(), std::vector<std::string>{"Undid move e1g1"});
        }
        engine.send("position fen rk2r2r/ppppppp1/8/8/8/8/PPPPPPP1/RK2R2R w EAea - 0 1");
        EXPECT_EQ(engine.read_error_line(),
                  "Could not parse fen: rk2r2r/ppppppp1/8/8/8/8/PPPPPPP1/RK2R2R w EAea - 0 1 (Expected `-` or some "
                  "combination of `KQkq` as the castling state)");
    }
}

// Switched off, the option reads the board as standard chess: the rights
// it cannot have go, so that no castling is listed under a king step's
// text (the king on b1 castling to c1 was b1c1, beside the step b1c1).
TEST(Chess960Uci, SwitchingTheOptionOffDropsTheRightsStandardChessCannotHave) {
    struct Case {
        const char* fen;  // read with the option on
        const char* standard;
    };
    const Case cases[] = {
        {"rk6/8/8/8/8/8/8/RK6 w Aa - 0 1", "rk6/8/8/8/8/8/8/RK6 w - - 0 1"},
        {"1r2k2r/8/8/8/8/8/8/1R2K2R w KQkq - 0 1", "1r2k2r/8/8/8/8/8/8/1R2K2R w Kk - 0 1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        EngineProcess engine(QUILLMERE_BINARY);
        enable_chess960(engine);
        engine.send(std::string("position fen ") + c.fen);
        engine.send("setoption name UCI_Chess960 value false");
        EXPECT_EQ(display_line(engine, "FEN: "), std::string("FEN: ") + c.standard);
        engine.send("go perft 1");
        const auto lines = engine.sync();
        const Board standard = quillmere_test::parse_fen_or_die(c.standard);
        ASSERT_EQ(lines.size(), standard.legal_moves().size() + 2);
        std::vector<std::string> moves(lines.begin(), lines.end() - 2);
        std::sort(moves.begin(), moves.end());
        EXPECT_EQ(std::adjacent_find(moves.begin(), moves.end()), moves.end());
        EXPECT_EQ(lines.back(), "Nodes searched: " + std::to_string(standard.legal_moves().size()));
        engine.close_input();
        EXPECT_EQ(engine.read_all_errors(), "");
    }
}

TEST(Chess960Uci, RefusesValuesThatAreNotBooleans) {
    EngineProcess engine(QUILLMERE_BINARY);
    struct Case {
        const char* line;
        const char* error;
    };
    for (const Case& c : {Case{"setoption name UCI_Chess960 value maybe", R"(Could not parse Some("maybe") as bool)"},
                          Case{"setoption name UCI_Chess960 value TRUE", R"(Could not parse Some("TRUE") as bool)"},
                          Case{"setoption name UCI_Chess960", "Could not parse None as bool"}}) {
        engine.send(c.line);
        EXPECT_EQ(engine.read_error_line(), c.error) << c.line;
    }
    // The option is still off.
    engine.send(std::string(ITALIAN) + " e1g1");
    engine.send("undomove");
    EXPECT_EQ(engine.sync(), std::vector<std::string>{"Undid move e1g1"});
}
