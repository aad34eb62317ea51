/*
 * Runs the engine binary and checks what it prints about itself: usage, version, build line and
 * evaluation term table. The first test keeps the build line that --version printed and expects a
 * running engine to repeat it. The second feeds positions to one engine, adds up the table's
 * columns itself, then looks for its own sums in the closing lines.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine_process.hpp"
#include "test_positions.hpp"

using quillmere_test::EngineProcess;

namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The numbers of a term-table line after its name.
std::vector<long> numbers_of(const std::string& line) {
    std::vector<long> numbers;
    // Starting at the first bar keeps digits in the term's name out of the result. The line must
    // hold a bar: without one, find returns npos and substr throws.
    std::istringstream in(line.substr(line.find('|')));
    for (std::string word; in >> word;) {
        if (word != "|") numbers.push_back(std::stol(word));
    }
    return numbers;
}

}  // namespace

// --help and --version answer without reading standard input and end with
// status 0; the `compiler` command repeats the build line.
TEST(SelfDescription, HelpVersionAndCompilerLine) {
    EngineProcess help(QUILLMERE_BINARY, {"--help"});
    const std::string text = help.read_all_output();
    EXPECT_EQ(help.wait(), 0);
    EXPECT_TRUE(text.starts_with("Usage: quillmere ")) << text;
    for (const char* word : {"quillmere bench", "--version", "evaltable", "compiler", "README.md", "quillmere(6)"}) {
        EXPECT_NE(text.find(word), std::string::npos) << word << " missing from\n" << text;
    }

    EngineProcess version(QUILLMERE_BINARY, {"--version"});
    const auto lines = lines_of(version.read_all_output());
    EXPECT_EQ(version.wait(), 0);
    // Fatal on a mismatch, because the checks below index both lines.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].starts_with("Quillmere 0.1 (rev ")) << lines[0];
    EXPECT_TRUE(lines[1].starts_with("Build: ")) << lines[1];
    for (const char* part : {", flags ", ", instruction set ", ", Syzygy tablebases "}) {
        EXPECT_NE(lines[1].find(part), std::string::npos) << lines[1];
    }

    EngineProcess engine(QUILLMERE_BINARY);
    engine.send("compiler");
    EXPECT_EQ(engine.read_line(), lines[1]);
}

// The term table's columns add up, its difference column sums to the total
// it tapers, and the tapered total is what `eval` prints.
TEST(SelfDescription, TermTableSumsToEval) {
    EngineProcess engine(QUILLMERE_BINARY);
    // The last position has Black to move, so a nonzero eval given for the side to move would have
    // the wrong sign.
    const std::string fens[] = {std::string(quillmere_test::START_FEN), std::string(quillmere_test::MIDDLEGAME),
                                std::string(quillmere_test::KIWIPETE), "8/5k2/8/3P4/8/8/1K6/8 b - - 0 60"};
    for (const std::string& fen : fens) {
        engine.send("position fen " + fen);
        engine.send("eval");
        // Read before evaltable is sent, so that sync returns the table's lines alone.
        const auto eval = engine.read_line();
        ASSERT_TRUE(eval) << fen;
        engine.send("evaltable");
        const auto table = engine.sync();
        ASSERT_EQ(table.size(), 20u) << fen;  // two headers, a rule, 14 terms, a rule, the sum, the total
        std::vector<long> sums(6, 0);
        for (std::size_t i = 3; i < 17; ++i) {
            const auto row = numbers_of(table[i]);
            ASSERT_EQ(row.size(), 6u) << table[i];
            // Two pairs, then their difference: 30 10 and 12 4 must give 18 6.
            EXPECT_EQ(row[4], row[0] - row[2]) << table[i];
            EXPECT_EQ(row[5], row[1] - row[3]) << table[i];
            for (std::size_t c = 0; c < 6; ++c) sums[c] += row[c];
        }
        ASSERT_TRUE(table[18].starts_with("Sum ")) << table[18];
        EXPECT_EQ(numbers_of(table[18]), sums) << fen;
        const std::string& total = table[19];
        EXPECT_TRUE(total.starts_with("Phase ")) << total;
        // The surrounding text pins the whole number: a sum of 18 matches neither 118 nor 180.
        EXPECT_NE(total.find(" * " + std::to_string(sums[4]) + " + "), std::string::npos) << total;
        EXPECT_NE(total.find(" * " + std::to_string(sums[5]) + ") / 24 = "), std::string::npos) << total;
        EXPECT_TRUE(total.ends_with(" = " + *eval + " (White's point of view)")) << total << " vs " << *eval;
    }
}
