#pragma once

// Positions shared by the test suites: a few named ones, the engine's 50
// benchmark positions, and positions reached from them by seeded random
// legal playouts.

#include <array>
#include <stdexcept>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bench.hpp"
#include "board/board.hpp"

namespace quillmere_test {

inline constexpr std::string_view START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Positions the end-to-end suites search: a quiet middlegame, the castling-
// and capture-rich "Kiwipete", and a back-rank mate in one (Ra8#).
inline constexpr std::string_view MIDDLEGAME = "r1bq1rk1/pp2b1pp/n1pp1n2/3P1p2/2P1p3/2N1P2N/PP2BPPP/R1BQ1RK1 b - - 2 10";
inline constexpr std::string_view KIWIPETE = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
inline constexpr std::string_view MATE_IN_ONE = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";

// The engine's benchmark positions.
inline constexpr const auto& BENCH_FENS = quillmere_engine::bench::BENCH_POSITIONS;

// A small deterministic generator (SplitMix64) for reproducible playouts.
class TestRng {
public:
    explicit TestRng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::uint32_t below(std::uint32_t bound) { return static_cast<std::uint32_t>(next() % bound); }

private:
    std::uint64_t state_;
};

inline quillmere_core::board::Board parse_fen_or_die(std::string_view fen, bool chess960 = false) {
    auto board = quillmere_core::board::Board::try_parse_fen(fen, chess960);
    if (!board) {
        throw std::runtime_error("test FEN does not parse: " + std::string(fen));
    }
    return std::move(board).value();
}

// Boards reached by `per_position` random playouts of up to `max_plies`
// legal moves from each benchmark position (a playout stops early at mate
// or stalemate). History is kept.
inline std::vector<quillmere_core::board::Board> random_playout_boards(std::uint64_t seed, unsigned per_position,
                                                                       unsigned max_plies) {
    TestRng rng(seed);
    std::vector<quillmere_core::board::Board> boards;
    for (const std::string_view fen : BENCH_FENS) {
        for (unsigned n = 0; n < per_position; ++n) {
            auto board = parse_fen_or_die(fen);
            const unsigned plies = 1 + rng.below(max_plies);
            for (unsigned ply = 0; ply < plies; ++ply) {
                const auto moves = board.legal_moves();
                if (moves.empty()) {
                    break;
                }
                board.push_move_unchecked(moves[rng.below(moves.size())]);
            }
            boards.push_back(std::move(board));
        }
    }
    return boards;
}

// Start position `number` (0..959) of Chess960 in Scharnagl's numbering
// (518 is the standard one), castling rights written KQkq.
inline std::string chess960_start_fen(unsigned number) {
    std::string rank(8, ' ');
    const auto place = [&](char piece, unsigned nth_empty) {
        for (char& square : rank) {
            if (square == ' ' && nth_empty-- == 0) {
                square = piece;
                return;
            }
        }
    };
    rank[2 * (number % 4) + 1] = 'B';
    number /= 4;
    rank[2 * (number % 4)] = 'B';
    number /= 4;
    place('Q', number % 6);
    number /= 6;
    // The knights' places among the five squares left, by the last digit.
    static constexpr unsigned KNIGHTS[10][2] = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 2},
                                                {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};
    place('N', KNIGHTS[number][1]);
    place('N', KNIGHTS[number][0]);
    place('R', 0);
    place('K', 0);
    place('R', 0);
    std::string black = rank;
    for (char& c : black) {
        c = static_cast<char>(c - 'A' + 'a');
    }
    return black + "/pppppppp/8/8/8/8/PPPPPPPP/" + rank + " w KQkq - 0 1";
}

// Boards reached by random playouts of up to `max_plies` legal moves from
// `games` random Chess960 start positions, castling whenever it is legal
// half of the time. History is kept.
inline std::vector<quillmere_core::board::Board> random_chess960_boards(std::uint64_t seed, unsigned games,
                                                                        unsigned max_plies) {
    TestRng rng(seed);
    std::vector<quillmere_core::board::Board> boards;
    for (unsigned game = 0; game < games; ++game) {
        auto board = parse_fen_or_die(chess960_start_fen(rng.below(960)), true);
        const unsigned plies = 1 + rng.below(max_plies);
        for (unsigned ply = 0; ply < plies; ++ply) {
            const auto moves = board.legal_moves();
            if (moves.empty()) {
                break;
            }
            auto chosen = moves[rng.below(moves.size())];
            for (const auto move : moves) {
                if (move.is_castle() && rng.below(2) == 0) {
                    chosen = move;
                    break;
                }
            }
            board.push_move_unchecked(chosen);
        }
        boards.push_back(std::move(board));
    }
    return boards;
}

}  // namespace quillmere_test
