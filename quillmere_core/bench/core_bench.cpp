// Sliding-attack lookups and placement updates, the two innermost
// operations of move generation and search.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "board/board.hpp"
#include "board/board_repr.hpp"
#include "move_gen/legal_move_count.hpp"
#include "move_gen/lookups.hpp"

namespace {

using namespace quillmere_core::board;

// Only the occupancies of these boards are used: make_probes pairs each with all 64 squares, so
// the six give 384 of the 4096 probes. The move and node benchmarks further down keep lists of
// their own, so a change here shifts the lookup timings alone.
constexpr std::string_view POSITIONS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r1bq1rk1/pp2b1pp/n1pp1n2/3P1p2/2P1p3/2N1P2N/PP2BPPP/R1BQ1RK1 b - - 2 10",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "2rr2k1/1p4bp/p1q1p1p1/4Pp1n/2PB4/1PN3P1/P3Q2P/2RR2K1 w - f6 0 20",
    "8/8/1p2k1p1/3p3p/1p1P1P1P/1P2PK2/8/8 w - - 3 54",
};

// Throws on a FEN that does not parse, and nothing here catches it, so a mistyped position stops
// the run instead of timing some other board.
Board board_from(std::string_view fen) {
    auto board = Board::try_parse_fen(fen);
    if (!board) {
        throw std::runtime_error("benchmark FEN does not parse: " + std::string(fen));
    }
    return std::move(board).value();
}

// Filled by position in braces, occupancy first, while the lookups take the square first; swapping
// the fields means changing both push_back calls in make_probes.
struct Probe {
    Bitboard occupancy;
    Square square;
};

// Every square of a few real positions, plus random occupancies of several
// densities on random squares: 4096 probes in all, in a scrambled order.
std::vector<Probe> make_probes() {
    std::vector<Probe> probes;
    for (const std::string_view fen : POSITIONS) {
        const Bitboard occupancy = board_from(fen).placement.occupied();
        for (unsigned s = 0; s < 64; ++s) {
            probes.push_back({occupancy, square_at(s)});
        }
    }
    // The fixed seed gives the same probes in every run, so timings from different builds compare
    // like with like.
    std::uint64_t state = 0x51AB5EEDull;
    const auto next = [&state] {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    };
    while (probes.size() < 4096) {
        const std::uint64_t density = next() % 3;
        // Each AND with another random word halves the chance that a bit stays set. Density 0
        // keeps about a quarter of the squares (16 on average), density 1 an eighth (8) and
        // density 2 a sixteenth (4), from a crowded board down to an endgame.
        std::uint64_t bits = next() & next();
        if (density > 0) bits &= next();
        if (density > 1) bits &= next();
        probes.push_back({Bitboard(bits), square_at(static_cast<unsigned>(next() % 64))});
    }
    // A Fisher-Yates shuffle: position i swaps with one drawn from 0 to i, itself included.
    // Without it the first 384 probes would walk the squares in order under an unchanging
    // occupancy, a pattern that caches and branch prediction could profit from. The start at
    // size() - 1 needs a list that is not empty, which the loop above ensures.
    for (std::size_t i = probes.size() - 1; i > 0; --i) {
        std::swap(probes[i], probes[next() % (i + 1)]);
    }
    return probes;
}

// Built on the first call and then shared, so the three lookup benchmarks time the same probes.
const std::vector<Probe>& probes() {
    static const std::vector<Probe> all = make_probes();
    return all;
}

template <typename Lookup>
void run_lookups(benchmark::State& state, Lookup lookup) {
    // Fetched before the timed loop, so building the probes is not part of the measurement.
    const auto& all = probes();
    std::uint64_t sink = 0;
    for (auto _ : state) {
        for (const Probe& p : all) {
            // Folding every result into one value that is then handed to DoNotOptimize keeps the
            // compiler from dropping lookups whose results nobody reads.
            sink ^= lookup(p.square, p.occupancy).bits;
        }
        benchmark::DoNotOptimize(sink);
    }
    // One iteration runs the whole probe list, so the items are single lookups and the reported
    // rate is lookups per second.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * all.size()));
}

void BM_RookAttacks(benchmark::State& state) {
    run_lookups(state, quillmere_core::move_gen::rook_attacks);
}
void BM_BishopAttacks(benchmark::State& state) {
    run_lookups(state, quillmere_core::move_gen::bishop_attacks);
}
void BM_QueenAttacks(benchmark::State& state) {
    run_lookups(state, quillmere_core::move_gen::queen_attacks);
}
BENCHMARK(BM_RookAttacks);
BENCHMARK(BM_BishopAttacks);
BENCHMARK(BM_QueenAttacks);

struct MoveCase {
    const char* name;
    std::string_view fen;
    std::string_view uci;
};

// Each case changes a different set of squares and pieces. In capture_promotion, for example, the
// pawn leaves b7, the rook on a8 disappears and a queen appears there.
constexpr MoveCase MOVE_CASES[] = {
    {"quiet", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "g1f3"},
    {"double_push", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e4"},
    {"capture", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", "e5f7"},
    {"castle", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", "e1c1"},
    {"en_passant", "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", "e5f6"},
    {"capture_promotion", "r3k3/1P6/8/8/8/8/8/4K3 w q - 0 1", "b7a8q"},
};

// One iteration applies the move and takes it back.
void BM_MoveUnchecked(benchmark::State& state, const MoveCase& c) {
    const Board board = board_from(c.fen);
    const auto uci = parse_uci_move(c.uci);
    // Text that does not parse and a move that is not legal both end up as an empty OptionalMove,
    // so the one test below covers both.
    const OptionalMove move = uci ? board.get_move(uci->from, uci->to, uci->promotion) : OptionalMove();
    if (!move) {
        state.SkipWithError("move is not legal in its position");
        // SkipWithError only marks the benchmark as failed and does not leave the function, so the
        // return is what keeps an empty move from being applied.
        return;
    }
    BoardRepr placement = board.placement;
    for (auto _ : state) {
        placement.move_unchecked(move.move());
        benchmark::DoNotOptimize(placement);
        // The same call with the same move undoes the first, so every iteration starts from the
        // original placement and its time covers two updates.
        placement.move_unchecked(move.move());
        benchmark::DoNotOptimize(placement);
    }
    // Compared once, after timing, with the untouched board the copy came from.
    if (!(placement == board.placement)) {
        state.SkipWithError("applying the move twice did not restore the placement");
    }
}

// The variable exists for its initializer, which registers one benchmark per case, named like
// BM_MoveUnchecked/castle.
[[maybe_unused]] const bool MOVE_BENCHMARKS_REGISTERED = [] {
    for (const MoveCase& c : MOVE_CASES) {
        benchmark::RegisterBenchmark((std::string("BM_MoveUnchecked/") + c.name).c_str(), BM_MoveUnchecked, c);
    }
    return true;
}();

// The nodes of the perft trees of a few positions, two plies deep: the
// positions a search asks "mate, stalemate, or on?" of.
std::vector<Board> perft_tree_nodes() {
    constexpr std::string_view ROOTS[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    };
    std::vector<Board> nodes;
    for (const std::string_view fen : ROOTS) {
        const Board root = board_from(fen);
        // Roots and first-ply children are kept as well as the grandchildren: the starting
        // position gives 1 + 20 + 400 = 421 nodes. Positions reached by two move orders stay in
        // twice.
        nodes.push_back(root);
        for (const auto first : root.legal_moves()) {
            Board child = root;
            child.push_move_unchecked(first);
            nodes.push_back(child);
            for (const auto second : child.legal_moves()) {
                // Played on a copy, so child stays as it was for its remaining moves and nothing
                // has to be taken back.
                Board grandchild = child;
                grandchild.push_move_unchecked(second);
                nodes.push_back(grandchild);
            }
        }
    }
    return nodes;
}

// Whether each node is in check and has a legal move: the quick probe
// against the full list it replaces. Both report the nodes they found
// with a move, which must agree.
void BM_ProbeLegalMoves(benchmark::State& state) {
    const std::vector<Board> nodes = perft_tree_nodes();
    std::int64_t with_moves = 0;
    for (auto _ : state) {
        // Reset on each pass, so the counter holds the result of one pass and can be compared with
        // BM_ListLegalMoves however many iterations either ran.
        with_moves = 0;
        for (const Board& board : nodes) {
            const auto probe = board.probe_legal_moves();
            benchmark::DoNotOptimize(probe);
            with_moves += probe.any_move;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * nodes.size()));
    state.counters["with_moves"] = static_cast<double>(with_moves);
}
void BM_ListLegalMoves(benchmark::State& state) {
    const std::vector<Board> nodes = perft_tree_nodes();
    std::int64_t with_moves = 0;
    for (auto _ : state) {
        with_moves = 0;
        for (const Board& board : nodes) {
            // A fresh list for each node, so that empty() speaks of this node alone.
            quillmere_core::move_gen::MoveList moves;
            benchmark::DoNotOptimize(board.legal_moves_ex(quillmere_core::move_gen::MoveGenFlags::ALL, moves));
            with_moves += !moves.empty();
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * nodes.size()));
    state.counters["with_moves"] = static_cast<double>(with_moves);
}
BENCHMARK(BM_ProbeLegalMoves);
BENCHMARK(BM_ListLegalMoves);

// The number of legal moves at each node, perft's question at its last ply:
// the counting routine, the generator run without writing its moves, and
// the length of the full list. The three report the same total.
template <typename Count>
void run_counts(benchmark::State& state, Count count) {
    const std::vector<Board> nodes = perft_tree_nodes();
    std::int64_t total = 0;
    for (auto _ : state) {
        total = 0;
        for (const Board& board : nodes) {
            const std::uint32_t moves = count(board);
            benchmark::DoNotOptimize(moves);
            // The starting position's tree alone adds 20 + 400 + 8902 = 9322 moves: those of the
            // root, of its 20 children and of its 400 grandchildren.
            total += moves;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * nodes.size()));
    state.counters["moves"] = static_cast<double>(total);
}
void BM_CountLegalMoves(benchmark::State& state) {
    run_counts(state, [](const Board& board) {
        return quillmere_core::move_gen::count_legal_moves(board.placement, board.to_move, board.en_passant,
                                                           board.castling);
    });
}
void BM_GeneratorCountMode(benchmark::State& state) {
    run_counts(state, [](const Board& board) {
        quillmere_core::move_gen::MoveCounter counter(board.placement, board.to_move, board.en_passant,
                                                      board.castling, quillmere_core::move_gen::MoveGenFlags::ALL);
        // The generator has to run before count() is read, as the constructor is only given the
        // position and the flags.
        counter.legal_moves();
        return counter.count();
    });
}
void BM_ListLength(benchmark::State& state) {
    run_counts(state, [](const Board& board) {
        quillmere_core::move_gen::MoveList moves;
        // Asks for the same ALL moves as the counter above; a narrower flag in one of them would
        // make the totals differ.
        board.legal_moves_ex(quillmere_core::move_gen::MoveGenFlags::ALL, moves);
        return static_cast<std::uint32_t>(moves.size());
    });
}
BENCHMARK(BM_CountLegalMoves);
BENCHMARK(BM_GeneratorCountMode);
BENCHMARK(BM_ListLength);

}  // namespace
