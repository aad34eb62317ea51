#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "eval_test_helpers.hpp"
#include "engine.hpp"
#include "network_builder.hpp"
#include "nnue/accumulator.hpp"
#include "nnue/inference.hpp"
#include "nnue/network.hpp"
#include "test_positions.hpp"
#include "test_support.hpp"

using namespace quillmere_engine;
using namespace quillmere_engine::nnue;
using quillmere_core::board::Board;
using quillmere_core::board::Move;
using quillmere_engine_test::material_network;
using quillmere_engine_test::mirror_fen;
using quillmere_engine_test::NetworkBuilder;
using quillmere_test::parse_fen_or_die;

namespace {

// Both perspectives' accumulators of a position, in full.
std::vector<std::int16_t> refreshed(const Network& network, const Board& board, Kernel kernel) {
    AlignedArray<std::int16_t> both = make_aligned_array<std::int16_t>(2 * std::size_t{network.hidden()});
    refresh(kernel, network, board.placement, both.get(), both.get() + network.hidden());
    return std::vector<std::int16_t>(both.get(), both.get() + 2 * std::size_t{network.hidden()});
}

std::vector<std::int16_t> top_of(AccumulatorStack& stack) {
    const std::uint32_t hidden = stack.network().hidden();
    std::vector<std::int16_t> both(stack.top(WHITE_VIEW), stack.top(WHITE_VIEW) + hidden);
    both.insert(both.end(), stack.top(BLACK_VIEW), stack.top(BLACK_VIEW) + hidden);
    return both;
}

// The kinds of move a random game must have made for the incremental test
// to mean anything.
struct MoveKinds {
    unsigned castles = 0, chess960_castles = 0, en_passants = 0, promotions = 0, promoted_captures = 0,
             captures = 0, null_moves = 0;
};

// Plays a random game on `board`, preferring the rare kinds of move, and
// checks after every move, null move and take-back that the stack's
// accumulators (computed from the parent's, or from an ancestor's when the
// positions between were never evaluated) equal a full refresh.
void play_and_compare(const Network& network, Board board, Kernel kernel, std::uint64_t seed, bool chess960,
                      MoveKinds& kinds) {
    quillmere_test::TestRng rng(seed);
    AccumulatorStack stack(network, kernel);
    stack.reset(board);
    std::vector<bool> promoted(64, false);  // squares holding a promoted piece, for the tally
    for (int ply = 0; ply < 160; ++ply) {
        const auto moves = board.legal_moves();
        if (moves.empty() || board.halfmove_clock > 60) {
            break;
        }
        Move chosen = moves[rng.below(moves.size())];
        for (const Move move : moves) {
            if ((move.is_castle() || move.is_en_passant() || move.is_promotion() ||
                 (move.is_capture() && promoted[move.to_index()])) &&
                rng.below(2) == 0) {
                chosen = move;
                break;
            }
        }
        kinds.castles += chosen.is_castle();
        kinds.chess960_castles += chosen.is_castle() && chess960;
        kinds.en_passants += chosen.is_en_passant();
        kinds.promotions += chosen.is_promotion();
        kinds.captures += chosen.is_capture();
        kinds.promoted_captures += chosen.is_capture() && promoted[chosen.to_index()];
        promoted[chosen.to_index()] = chosen.is_promotion();
        promoted[chosen.from_index()] = false;

        board.push_move_unchecked(chosen);
        stack.push(chosen);
        // Now and then a few plies go by unevaluated, as in the search.
        if (rng.below(3) != 0) {
            ASSERT_EQ(top_of(stack), refreshed(network, board, kernel)) << board.fen() << " after " << ply;
        }
        // A null move and a take-back of it.
        if (rng.below(8) == 0 && board.legal_moves_and_meta().meta.checkers == 0) {
            board.push_null_move();
            stack.push_null();
            ++kinds.null_moves;
            ASSERT_EQ(top_of(stack), refreshed(network, board, kernel)) << board.fen();
            board.pop_move();
            stack.pop();
        }
        // A move tried and taken back.
        if (const auto replies = board.legal_moves(); !replies.empty() && rng.below(4) == 0) {
            const Move reply = replies[rng.below(replies.size())];
            board.push_move_unchecked(reply);
            stack.push(reply);
            ASSERT_EQ(top_of(stack), refreshed(network, board, kernel)) << board.fen();
            board.pop_move();
            stack.pop();
            ASSERT_EQ(top_of(stack), refreshed(network, board, kernel)) << board.fen();
        }
    }
}

std::vector<Kernel> kernels() {
    std::vector<Kernel> all{Kernel::Scalar};
    if (AVX2_BUILT) all.push_back(Kernel::Avx2);
    if (AVX512_BUILT) all.push_back(Kernel::Avx512);
    return all;
}

}  // namespace

TEST(NnueNetwork, TheBuiltInNetworkIsSound) {
    const Network& network = Network::embedded();
    EXPECT_GE(network.hidden(), MIN_HIDDEN);
    EXPECT_EQ(network.hidden() % HIDDEN_STEP, 0u);
    // Its score of the start position is small, and the same for either side.
    const Board start = Board::starting_position();
    EXPECT_LT(std::abs(evaluate_position(network, start)), 100);
}

// Every kind of bad file is refused with its reason, and the network in use
// stays in use.
TEST(NnueNetwork, BadFilesLeaveTheNetworkInUse) {
    const std::string dir = ::testing::TempDir() + "nnue_bad_files";
    std::filesystem::create_directories(dir);
    const std::vector<unsigned char> good = NetworkBuilder::random(1, 32, 1, 2).bytes();
    const auto with_u32 = [&](std::size_t at, std::uint32_t value) {
        std::vector<unsigned char> bytes = good;
        const unsigned char le[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                     static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
        std::copy(std::begin(le), std::end(le), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        return bytes;
    };
    auto cut = good;
    cut.pop_back();
    auto long_file = good;
    long_file.push_back(0);
    auto body_flipped = good;
    body_flipped[HEADER_BYTES + 1000] ^= 0x10;
    auto checksum_flipped = good;
    checksum_flipped[40] ^= 1;
    auto tag = good;
    tag[0] = 'X';
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"empty", {}, "has 0 bytes, fewer than its header's 48"},
        {"header_cut", std::vector<unsigned char>(good.begin(), good.begin() + 40),
         "has 40 bytes, fewer than its header's 48"},
        {"tag", tag, "is not a network file: it does not start with QUILLNET"},
        {"version", with_u32(8, 2), "has version 2, not 1"},
        {"inputs", with_u32(12, 769), "has inputs 769, not 768"},
        {"hidden_zero", with_u32(16, 0), "has a hidden layer of 0, not a multiple of 16 from 16 to 2048"},
        {"hidden_odd", with_u32(16, 40), "has a hidden layer of 40, not a multiple of 16 from 16 to 2048"},
        {"hidden_huge", with_u32(16, 4096), "has a hidden layer of 4096, not a multiple of 16 from 16 to 2048"},
        {"activation", with_u32(20, 2), "has activation 2, not 0 (clipped ReLU) or 1 (SCReLU)"},
        {"no_buckets", with_u32(24, 0), "has 0 output buckets, not 1 to 8"},
        {"many_buckets", with_u32(24, 9), "has 9 output buckets, not 1 to 8"},
        {"qa", with_u32(28, 127), "has QA 127, not 255"},
        {"qb", with_u32(32, 128), "has QB 128, not 64"},
        {"scale", with_u32(36, 410), "has scale 410, not 400"},
        {"sizes", with_u32(16, 64), "has 49528 bytes, not the 99000 its header gives: it is cut short"},
        {"cut_short", cut, "has 49527 bytes, not the 49528 its header gives: it is cut short"},
        {"long", long_file, "has 49529 bytes, not the 49528 its header gives: it has bytes to spare"},
        {"body", body_flipped, "is damaged: its checksum does not match its contents"},
        {"checksum", checksum_flipped, "is damaged: its checksum does not match its contents"},
    };
    Engine engine;
    const std::string good_path = dir + "/good.qnet";
    quillmere_engine_test::write_file(good_path, good);
    ASSERT_EQ(engine.load_network(good_path), std::nullopt);
    const std::uint64_t in_use = engine.network().checksum();
    for (const Case& c : cases) {
        const std::string path = dir + "/" + c.name + ".qnet";
        quillmere_engine_test::write_file(path, c.bytes);
        const auto error = engine.load_network(path);
        ASSERT_TRUE(error.has_value()) << c.name;
        EXPECT_EQ(*error, "Network " + path + " not loaded: it " + c.reason) << c.name;
        EXPECT_EQ(engine.network().checksum(), in_use) << c.name;
    }
    EXPECT_EQ(engine.load_network(dir + "/none.qnet"),
              "Network " + dir + "/none.qnet not loaded: it does not exist");
    EXPECT_EQ(engine.load_network(dir), "Network " + dir + " not loaded: it is not a file");
    EXPECT_EQ(engine.network().checksum(), in_use);
    // None gives the built-in network back.
    EXPECT_EQ(engine.load_network(std::nullopt), std::nullopt);
    EXPECT_EQ(engine.network().checksum(), Network::embedded().checksum());
}

// A network whose weights encode piece values scores the material balance,
// from the side to move's point of view, exactly.
TEST(NnueEvaluation, AMaterialNetworkGivesTheMaterialScore) {
    const Network network = material_network().network();
    const struct {
        const char* fen;
        std::int32_t score;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0},
        {"rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 900},
        {"rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", -900},
        {"4k3/8/8/8/8/8/8/R3K3 b - - 0 1", -500},
        {"4k3/pppp4/8/8/8/8/8/1N2K1B1 w - - 0 1", 200},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0},
        // Promoted pieces count as any other: nine white queens against a
        // bare king.
        {"k7/8/8/8/8/8/1QQQQQQQ/QQ2K3 b - - 0 1", -9 * 900},
        {"7k/P7/8/8/8/8/8/K6q w - - 0 1", 100 - 900},
    };
    for (const auto& c : cases) {
        const Board board = parse_fen_or_die(c.fen);
        for (const Kernel kernel : kernels()) {
            EXPECT_EQ(evaluate_position(network, board, kernel), c.score) << c.fen;
        }
    }
}

// The accumulators made move by move equal the full refresh after every
// move of random games, with castling (Chess960's too), en passant,
// promotions, captures of promoted pieces and null moves.
TEST(NnueAccumulator, IncrementalUpdatesEqualAFullRefresh) {
    const Network network = NetworkBuilder::random(7, 64, 1, 1).network();
    for (const Kernel kernel : kernels()) {
        MoveKinds kinds;
        std::uint64_t seed = 100;
        for (const std::string_view fen :
             {quillmere_test::START_FEN, quillmere_test::KIWIPETE,
              std::string_view("r3k2r/1P4P1/8/2pP4/8/8/1p4p1/R3K2R w KQkq c6 0 1"),
              std::string_view("8/PPPPPPPk/8/8/8/8/pppppppK/8 w - - 0 1")}) {
            for (int game = 0; game < 6; ++game) {
                play_and_compare(network, parse_fen_or_die(fen), kernel, ++seed, false, kinds);
            }
        }
        for (unsigned number : {0u, 105u, 518u, 959u, 333u, 712u}) {
            for (int game = 0; game < 3; ++game) {
                play_and_compare(network, parse_fen_or_die(quillmere_test::chess960_start_fen(number), true), kernel,
                                 ++seed, true, kinds);
            }
        }
        EXPECT_GT(kinds.castles, 0u);
        EXPECT_GT(kinds.chess960_castles, 0u);
        EXPECT_GT(kinds.en_passants, 0u);
        EXPECT_GT(kinds.promotions, 0u);
        EXPECT_GT(kinds.promoted_captures, 0u);
        EXPECT_GT(kinds.null_moves, 0u);
    }
}

// The SIMD kernels give the scalar ones' results to the bit: accumulators
// and scores, for both activations, several output buckets, and a hidden
// size that AVX-512 registers do not divide.
TEST(NnueInference, SimdEqualsScalar) {
    if (!AVX2_BUILT) {
        GTEST_SKIP() << "built without AVX2";
    }
    const auto boards = quillmere_test::random_playout_boards(11, 2, 40);
    for (const std::uint32_t hidden : {256u, 48u}) {
        for (const std::uint32_t activation : {0u, 1u}) {
            const Network network = NetworkBuilder::random(3 + activation, hidden, activation, 8).network();
            for (const Kernel kernel : kernels()) {
                for (const Board& board : boards) {
                    EXPECT_EQ(refreshed(network, board, kernel), refreshed(network, board, Kernel::Scalar))
                        << board.fen();
                    EXPECT_EQ(evaluate_position(network, board, kernel),
                              evaluate_position(network, board, Kernel::Scalar))
                        << board.fen();
                }
            }
        }
    }
}

// Mirroring the board and swapping the colours changes nothing the network
// sees: the side to move keeps its score.
TEST(NnueEvaluation, AMirroredColourSwappedPositionScoresTheSame) {
    const auto boards = quillmere_test::random_playout_boards(5, 1, 60);
    for (const std::uint32_t activation : {0u, 1u}) {
        const Network network = NetworkBuilder::random(20 + activation, 64, activation, 8).network();
        std::set<std::int32_t> scores;
        for (const Board& board : boards) {
            const Board mirrored = parse_fen_or_die(mirror_fen(board.fen()));
            const std::int32_t score = evaluate_position(network, board);
            EXPECT_EQ(evaluate_position(network, mirrored), score) << board.fen();
            scores.insert(score);
        }
        EXPECT_GT(scores.size(), boards.size() / 2);  // the scores tell the positions apart
    }
}

// The search with the network: the bench node counts are its fingerprint.
// With the option off the counts are the hand-written evaluation's.
TEST(NnueSearch, BenchNodeCountsAreTheNetworksFingerprint) {
    Engine engine;
    engine.set_use_network(true);
    EXPECT_EQ(engine.bench(5).nodes, 90'852u);
    if (!quillmere_test::SLOW_BUILD) {
        EXPECT_EQ(engine.bench(std::nullopt).nodes, 1'208'995u);
    }
    engine.set_use_network(false);
    EXPECT_EQ(engine.bench(5).nodes, 125'489u);
}

// Searching with one network, then loading another of another size: the
// worker's accumulators are made again for the new network, and the search
// is the one a fresh engine makes with it.
TEST(NnueSearch, ANewNetworkGetsAccumulatorsOfItsOwn) {
    const std::string dir = ::testing::TempDir();
    const std::string wide = dir + "nnue_wide.qnet", narrow = dir + "nnue_narrow.qnet";
    quillmere_engine_test::write_file(wide, NetworkBuilder::random(31, 128, 1, 2).bytes());
    quillmere_engine_test::write_file(narrow, NetworkBuilder::random(32, 16, 0, 1).bytes());
    Engine fresh;
    fresh.set_use_network(true);
    ASSERT_EQ(fresh.load_network(narrow), std::nullopt);
    const std::uint64_t expected = fresh.bench(4).nodes;

    Engine engine;
    engine.set_use_network(true);
    ASSERT_EQ(engine.load_network(wide), std::nullopt);
    EXPECT_NE(engine.bench(4).nodes, expected);
    ASSERT_EQ(engine.load_network(narrow), std::nullopt);
    EXPECT_EQ(engine.bench(4).nodes, expected);
}
