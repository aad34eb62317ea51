/*
 * Checks the neural network evaluation through the engine binary, driven over pipes by
 * EngineProcess. The tests build small network files in memory whose output is a known constant,
 * save them in a temporary directory and name them to the engine through EvalFile, so the expected
 * score is known in advance. Standard output is read up to a sync, a known line or a bestmove,
 * while refusals are read from standard error. Each test starts its own engine, so options and
 * loaded networks do not carry over between tests.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine_process.hpp"
#include "nnue/network.hpp"

using quillmere_test::EngineProcess;
namespace nnue = quillmere_engine::nnue;

namespace {

// A network file whose score is `centipawns` for the side to move in every
// position: every weight zero, the output bias alone.
std::vector<unsigned char> constant_network(std::int32_t centipawns) {
    constexpr std::uint32_t hidden = 16;
    // For 16 hidden units and one bucket the whole file is 24724 bytes, 48 of them header, which
    // leaves a body of 24676 zero bytes.
    std::vector<unsigned char> body(nnue::file_size(hidden, 1) - nnue::HEADER_BYTES, 0);
    // The cast to unsigned keeps the two's complement bits of a negative score, such as the one
    // for -80, so the shifts below can split it into bytes.
    const auto bias = static_cast<std::uint32_t>(centipawns * nnue::QA * nnue::QB / nnue::SCALE);
    // The output bias is the last four bytes of the body, lowest byte first.
    for (unsigned b = 0; b < 4; ++b) body[body.size() - 4 + b] = static_cast<unsigned char>(bias >> (8 * b));
    std::vector<unsigned char> file(nnue::FORMAT_TAG.begin(), nnue::FORMAT_TAG.end());
    const auto put = [&](std::uint64_t value, unsigned size) {
        for (unsigned b = 0; b < size; ++b) file.push_back(static_cast<unsigned char>(value >> (8 * b)));
    };
    // Eight fields of four bytes, with the 8-byte tag before them and the 8-byte checksum after,
    // make up the 48-byte header.
    for (const std::uint32_t field : {1u, 768u, hidden, 1u, 1u, 255u, 64u, 400u}) put(field, 4);
    // The checksum covers the body alone and has to be taken after the bias is written, or the
    // engine would refuse the file as damaged.
    put(nnue::fnv1a(body), 8);
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// Owns a fresh directory for one test and removes it with its contents at the end. The tests
// declare it before the engine, so it is destroyed after the engine object.
class TempDir {
public:
    TempDir() {
        std::string name = (std::filesystem::temp_directory_path() / "quillmere-nnue-e2e-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX in place, so it needs a writable buffer, and the
        // finished name is copied to path_ afterwards.
        EXPECT_NE(::mkdtemp(name.data()), nullptr);
        path_ = name;
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    // The stream closes on return, so the bytes are flushed before a caller can pass the path to
    // the engine.
    std::string write(const std::string& name, const std::vector<unsigned char>& bytes) const {
        const std::string path = path_ + "/" + name;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace

// With UseNNUE, eval prints the network's score on a line of its own after
// the hand-written one, from White's point of view as well.
TEST(Nnue, EvalPrintsTheNetworksScoreOnlyWhenInUse) {
    const TempDir dir;
    const std::string file = dir.write("plus150.qnet", constant_network(150));
    EngineProcess engine(QUILLMERE_BINARY);
    engine.send("eval");
    EXPECT_EQ(engine.sync(), std::vector<std::string>{"+0.00"});
    engine.send("setoption name UseNNUE value true");
    engine.send("eval");
    const auto built_in = engine.sync();
    ASSERT_EQ(built_in.size(), 2u);
    EXPECT_EQ(built_in[0], "+0.00");
    EXPECT_TRUE(built_in[1].starts_with("NNUE evaluation: ")) << built_in[1];

    engine.send("setoption name EvalFile value " + file);
    // Reading the load report here leaves just the four evaluation lines, two per eval, for the
    // sync below.
    EXPECT_EQ(engine.read_line(), "info string Network " + file + " loaded: hidden 16, SCReLU, 1 output bucket");
    engine.send("eval");
    engine.send("position startpos moves e2e4");
    engine.send("eval");
    const auto constant = engine.sync();
    ASSERT_EQ(constant.size(), 4u);
    EXPECT_EQ(constant[1], "NNUE evaluation: +1.50");
    EXPECT_EQ(constant[3], "NNUE evaluation: -1.50");  // Black to move: +1.50 for Black

    engine.send("setoption name UseNNUE value false");
    engine.send("eval");
    EXPECT_EQ(engine.sync().size(), 1u);
    engine.send("quit");
    EXPECT_EQ(engine.wait(), 0);
    EXPECT_EQ(engine.read_all_errors(), "");
}

// A file that cannot be read or is not a sound network is refused on
// standard error, and the network in use stays in use; "<embedded>" and an
// empty value give the built-in network back.
TEST(Nnue, BadEvalFilesLeaveTheNetworkInUse) {
    const TempDir dir;
    const std::vector<unsigned char> good = constant_network(150);
    const std::string file = dir.write("plus150.qnet", good);
    auto cut = good;
    // Two bytes fewer gives 24722 against the 24724 that the unchanged header implies.
    cut.resize(cut.size() - 2);
    auto damaged = good;
    // Byte 100 lies past the 48-byte header, so tag and size still agree and the checksum is what
    // fails.
    damaged[100] ^= 1;
    auto tag = good;
    tag[3] = 'x';
    const struct {
        std::string path;
        std::string error;
    } cases[] = {
        {dir.path() + "/none.qnet", "does not exist"},
        {dir.path(), "is not a file"},
        {dir.write("cut.qnet", cut), "has 24722 bytes, not the 24724 its header gives: it is cut short"},
        {dir.write("damaged.qnet", damaged), "is damaged: its checksum does not match its contents"},
        {dir.write("tag.qnet", tag), "is not a network file: it does not start with QUILLNET"},
        {dir.write("empty.qnet", {}), "has 0 bytes, fewer than its header's 48"},
    };
    EngineProcess engine(QUILLMERE_BINARY);
    engine.send("setoption name UseNNUE value true");
    engine.send("setoption name EvalFile value " + file);
    EXPECT_TRUE(engine.read_line().value_or("").starts_with("info string Network " + file + " loaded"));
    for (const auto& c : cases) {
        engine.send("setoption name EvalFile value " + c.path);
        engine.send("eval");
        // Exactly two lines show that a refused file reports nothing on standard output, and +1.50
        // shows that the earlier network still scores.
        EXPECT_EQ(engine.sync(), (std::vector<std::string>{"+0.00", "NNUE evaluation: +1.50"})) << c.path;
        // Taking one error line per case keeps a report from being matched against the next case.
        EXPECT_EQ(engine.read_error_line(), "Network " + c.path + " not loaded: it " + c.error);
    }
    for (const char* value : {" <embedded>", ""}) {
        // Loading the file again gives both values a constant network to replace; otherwise the
        // second pass would start from the built-in one.
        engine.send("setoption name EvalFile value " + file);
        engine.send(std::string("setoption name EvalFile value") + value);
        engine.send("eval");
        const auto lines = engine.sync();
        // Two load reports come first, then the two lines of eval, so index 1 is the built-in
        // network's report and index 3 its score.
        ASSERT_EQ(lines.size(), 4u) << value;
        EXPECT_TRUE(lines[1].starts_with("info string Network <embedded> loaded: hidden ")) << lines[1];
        EXPECT_NE(lines[3], "NNUE evaluation: +1.50") << value;
    }
    engine.send("quit");
    EXPECT_EQ(engine.wait(), 0);
}

// bench searches with the evaluation set: the network's node count differs
// from the hand-written evaluation's, which comes back with UseNNUE false.
TEST(Nnue, BenchSearchesWithTheEvaluationSet) {
    EngineProcess engine(QUILLMERE_BINARY);
    // Runs the bench and keeps its line up to the node count, cutting from " time" on because
    // timing varies between runs. A timeout yields an empty string, which fails the prefix check.
    const auto bench_nodes = [&] {
        engine.send("bench depth 5");
        const auto line = engine.read_line(std::chrono::seconds(120)).value_or("");
        EXPECT_TRUE(line.starts_with("info string nodes ")) << line;
        return line.substr(0, line.find(" time"));
    };
    // This exact count depends on the search as well as the hand-written evaluation, so a change
    // to either that alters the tree changes the number here.
    EXPECT_EQ(bench_nodes(), "info string nodes 125489");
    engine.send("setoption name UseNNUE value true");
    EXPECT_NE(bench_nodes(), "info string nodes 125489");
    engine.send("setoption name UseNNUE value false");
    EXPECT_EQ(bench_nodes(), "info string nodes 125489");
    engine.send("quit");
    EXPECT_EQ(engine.wait(), 0);
    EXPECT_EQ(engine.read_all_errors(), "");
}

// Several threads search with one network, then with another of another
// size: every thread's accumulators are made again for it.
TEST(ThreadedNnue, ANewNetworkServesEveryThread) {
    const TempDir dir;
    const std::string minus = dir.write("minus80.qnet", constant_network(-80));
    EngineProcess engine(QUILLMERE_BINARY);
    engine.send("setoption name Threads value 3");
    engine.send("setoption name UseNNUE value true");
    for (const std::string& network : {std::string("<embedded>"), minus}) {
        engine.send("setoption name EvalFile value " + network);
        engine.send("position startpos moves e2e4");
        engine.send("go depth 7");
        std::vector<std::string> lines;
        // The empty check must come first, since back() on an empty vector is undefined.
        while (lines.empty() || !lines.back().starts_with("bestmove")) {
            const auto line = engine.read_line(std::chrono::seconds(120));
            ASSERT_TRUE(line.has_value()) << network;
            lines.push_back(*line);
        }
        // At least three lines means the load report, one or more search lines and the bestmove,
        // so the line before the last is not the load report.
        ASSERT_GE(lines.size(), 3u) << network;
        EXPECT_TRUE(lines.front().starts_with("info string Network " + network + " loaded")) << lines.front();
        EXPECT_TRUE(lines.back().starts_with("bestmove ")) << lines.back();
        if (network == minus) {
            // Every position is -80 for the side to move: the root's score
            // is 80 one way or the other.
            const std::string& last = lines[lines.size() - 2];
            // The sign flips with each ply: a leaf an even number of plies from the root gives
            // -80, an odd number gives 80. The space after the number keeps 800 from matching.
            EXPECT_TRUE(last.find(" score cp 80 ") != std::string::npos ||
                        last.find(" score cp -80 ") != std::string::npos)
                << last;
        }
    }
    engine.send("quit");
    EXPECT_EQ(engine.wait(), 0);
    EXPECT_EQ(engine.read_all_errors(), "");
}
