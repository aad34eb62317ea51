/*
 * Runs the perft binary once per case and checks its standard output, standard error and exit
 * status together. Accepted arguments must give the leaf count on the first line, a speed figure,
 * no errors and status 0; refused ones must give only an error text and status 2.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine_process.hpp"

using quillmere_test::EngineProcess;

namespace {

struct ToolRun {
    std::string output;
    std::string errors;
    std::optional<int> status;
};

// Both reads last until their stream ends, so wait comes after them, when the tool is exiting.
// Reading output first cannot block a tool that writes many errors, since both pipes are drained
// together.
ToolRun run_perft(const std::vector<std::string>& arguments) {
    EngineProcess tool(QUILLMERE_PERFT_BINARY, arguments);
    tool.close_input();
    ToolRun run;
    run.output = tool.read_all_output();
    run.errors = tool.read_all_errors();
    run.status = tool.wait();
    return run;
}

// Without a newline, find gives npos and substr returns the whole text.
std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

}  // namespace

TEST(PerftTool, CountsLeavesForTheStartOrAGivenFen) {
    struct Case {
        std::vector<std::string> arguments;
        const char* leaves;
    };
    // Depth 0 counts the position itself, hence 1. A FEN may come as one argument or split into
    // its six fields, with the same count.
    const Case cases[] = {
        {{"3"}, "8902"},
        {{"0"}, "1"},
        {{"2", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"}, "2039"},
        {{"2", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R", "w", "KQkq", "-", "0", "1"}, "2039"},
        // A Chess960 position (counts from stockfish), and the standard start
        // read as one.
        {{"--chess960", "3", "rk2r2r/8/8/8/8/8/8/RK2R2R w EAea - 0 1"}, "25073"},
        {{"--chess960", "3"}, "8902"},
    };
    for (const auto& c : cases) {
        const ToolRun run = run_perft(c.arguments);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(first_line(run.output), c.leaves) << c.arguments[0];
        EXPECT_NE(run.output.find("leaves/s"), std::string::npos) << run.output;
        EXPECT_EQ(run.errors, "");
    }
}

TEST(PerftTool, RefusesBadArgumentsWithStatusTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {}, {"x"}, {"-1"}, {"3x"}, {"3", "not a fen"}, {"3", "8/8/8/8/8/8/8/8 w - - 0 1"}, {"--chess960"},
        // Without the flag the rooks' files are not a castling field.
        {"3", "rk2r2r/8/8/8/8/8/8/RK2R2R w EAea - 0 1"},
    };
    for (const auto& arguments : cases) {
        const ToolRun run = run_perft(arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.output, "");
        EXPECT_FALSE(run.errors.empty());
    }
}
