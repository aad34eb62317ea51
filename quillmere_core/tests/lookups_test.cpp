/*
 * Checks the attack tables, the ray-based attack functions and the board attack queries against a
 * slow second reckoning that steps over files and ranks one square at a time. The ref_ helpers
 * build that second answer as a Bitboard, where bit rank * 8 + file stands for a square, so a1 is
 * 0 and h8 is 63. Tests with hand-written squares pin down edge cases, and sweeps over the 64
 * squares, some with random blockers, compare the two answers. The death tests cover square number
 * 64, the first one past the board.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <set>
#include <utility>
#include <vector>

#include "board/board.hpp"
#include "move_gen/attacks.hpp"
#include "move_gen/bitboard_utils.hpp"
#include "move_gen/lookups.hpp"
#include "test_positions.hpp"

using namespace quillmere_core::board;
using namespace quillmere_core::move_gen;
using namespace quillmere_core::move_gen::bitboard_utils;

namespace {

// Reference geometry by file and rank numbers, independent of the shifts
// and tables under test.
struct Delta {
    // Signed, so that a step past the left or bottom edge gives -1, which on_board can reject.
    int file;
    int rank;
};

// Single steps that ref_ray repeats until the edge or a blocker; the knight and king deltas below
// are taken once.
constexpr Delta ROOK_DELTAS[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
constexpr Delta BISHOP_DELTAS[] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
constexpr Delta KNIGHT_DELTAS[] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
constexpr Delta KING_DELTAS[] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
// In the order of Direction: East, North, NorthEast, NorthWest, West, South, SouthWest, SouthEast.
constexpr Delta DIRECTION_DELTAS[] = {{1, 0}, {0, 1}, {1, 1}, {-1, 1}, {-1, 0}, {0, -1}, {-1, -1}, {1, -1}};

// Must hold before bit is called. File 8 on rank 0 would otherwise set bit 8, which is a2, and a
// negative shift is undefined.
bool on_board(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }
Bitboard bit(int file, int rank) { return Bitboard(std::uint64_t{1} << (rank * 8 + file)); }

// Tries each jump once and drops those that leave the board. From h4 (square 31, file 7, rank 3) a
// step of +1 file gives file 8 and is dropped, where plain arithmetic on square numbers would run
// on to a5.
Bitboard ref_leaper(unsigned square, std::initializer_list<Delta> deltas) {
    Bitboard result;
    for (const Delta d : deltas) {
        const int f = static_cast<int>(square % 8) + d.file;
        const int r = static_cast<int>(square / 8) + d.rank;
        if (on_board(f, r)) result |= bit(f, r);
    }
    return result;
}

Bitboard ref_ray(unsigned square, Delta d, Bitboard blockers) {
    Bitboard result;
    int f = static_cast<int>(square % 8) + d.file;
    int r = static_cast<int>(square / 8) + d.rank;
    for (; on_board(f, r); f += d.file, r += d.rank) {
        // The square is added before the blocker test, so the first blocker counts as attacked and
        // the squares behind it do not. Going north from a1 with a blocker on a4 gives a2, a3 and
        // a4.
        result |= bit(f, r);
        if ((blockers & bit(f, r)).any()) break;
    }
    return result;
}

// N is deduced from the array, so the rook and bishop deltas can be passed whole.
template <std::size_t N>
Bitboard ref_slider(unsigned square, const Delta (&deltas)[N], Bitboard blockers) {
    Bitboard result;
    for (const Delta d : deltas) result |= ref_ray(square, d, blockers);
    return result;
}

Bitboard ref_knight(unsigned s) {
    // Listed one by one because an array does not convert to the initializer_list that ref_leaper
    // takes.
    return ref_leaper(s, {KNIGHT_DELTAS[0], KNIGHT_DELTAS[1], KNIGHT_DELTAS[2], KNIGHT_DELTAS[3],
                          KNIGHT_DELTAS[4], KNIGHT_DELTAS[5], KNIGHT_DELTAS[6], KNIGHT_DELTAS[7]});
}
Bitboard ref_king(unsigned s) {
    return ref_leaper(s, {KING_DELTAS[0], KING_DELTAS[1], KING_DELTAS[2], KING_DELTAS[3], KING_DELTAS[4],
                          KING_DELTAS[5], KING_DELTAS[6], KING_DELTAS[7]});
}

// Squares whose occupancy can change a slider's attacks: those with a
// further square beyond them along the ray.
template <std::size_t N>
Bitboard ref_blocker_mask(unsigned square, const Delta (&deltas)[N]) {
    Bitboard result;
    for (const Delta d : deltas) {
        int f = static_cast<int>(square % 8) + d.file;
        int r = static_cast<int>(square / 8) + d.rank;
        // The condition looks one step ahead of the square being added, so the last square of each
        // ray is left out. East from a1 this gives b1 to g1: a piece on h1 hides nothing, as no
        // square lies beyond it.
        for (; on_board(f + d.file, r + d.rank); f += d.file, r += d.rank) result |= bit(f, r);
    }
    return result;
}

Bitboard ref_between(unsigned a, unsigned b) {
    const int fa = static_cast<int>(a % 8), ra = static_cast<int>(a / 8);
    const int fb = static_cast<int>(b % 8), rb = static_cast<int>(b / 8);
    // The sign of the difference: 1, 0 or -1. From c6 to c3 df is 0 and dr is -1.
    const int df = (fb > fa) - (fb < fa);
    const int dr = (rb > ra) - (rb < ra);
    // The test for a != b is needed because a square shares file and rank with itself. Diagonals
    // are the pairs whose file and rank distances are equal.
    const bool aligned = a != b && (fa == fb || ra == rb || std::abs(fb - fa) == std::abs(rb - ra));
    Bitboard result;
    // The walk below ends only on reaching b exactly, so an unaligned pair must leave here. From
    // a1 to b3 it would step to b2, then c3, and never meet b3.
    if (!aligned) return result;
    // Starts one step past a and stops on b before adding it, so both ends stay out. From c6 to c3
    // it adds c5 and c4.
    for (int f = fa + df, r = ra + dr; f != fb || r != rb; f += df, r += dr) result |= bit(f, r);
    return result;
}

// What one piece standing on a square attacks, sliders blocked by occupancy.
Bitboard ref_piece_attacks(Piece p, unsigned s, Bitboard occupancy) {
    switch (type_of(p)) {
        case PieceType::Pawn:
            // The two diagonal captures, one rank up for White and one rank down for Black. Pushes
            // are not attacks, and occupancy plays no part.
            return color_of(p) == Color::White ? ref_leaper(s, {{-1, 1}, {1, 1}}) : ref_leaper(s, {{-1, -1}, {1, -1}});
        case PieceType::Knight: return ref_knight(s);
        case PieceType::Bishop: return ref_slider(s, BISHOP_DELTAS, occupancy);
        case PieceType::Rook: return ref_slider(s, ROOK_DELTAS, occupancy);
        case PieceType::Queen: return ref_slider(s, ROOK_DELTAS, occupancy) | ref_slider(s, BISHOP_DELTAS, occupancy);
        case PieceType::King: return ref_king(s);
    }
    // Reached when the type is none of the six above; such a piece attacks nothing.
    return {};
}

Bitboard of(std::initializer_list<Square> list) {
    Bitboard b;
    for (const Square s : list) b |= Bitboard(s);
    return b;
}

unsigned idx(Square s) { return index_of(s); }

BoardRepr placement_with(std::initializer_list<std::pair<Square, Piece>> pieces) {
    // Squares not named by the caller keep the zero value of Piece, which these tests rely on to
    // mean empty. If a square is named twice, the later piece stays.
    std::array<Piece, 64> squares{};
    for (const auto& [s, p] : pieces) squares[index_of(s)] = p;
    return BoardRepr::from_squares(squares);
}

// A random subset with about a quarter of the squares.
Bitboard sparse(quillmere_test::TestRng& rng) { return Bitboard(rng.next() & rng.next()); }

}  // namespace

TEST(InBetween, Cases) {
    struct Case {
        Square a;
        Square b;
        Bitboard expected;
    };
    using S = Square;
    // Diagonals, files and ranks are given in both directions. The empty results cover a square
    // with itself, neighbours and pairs on no common line, among them h1 and a2, whose square
    // numbers 7 and 8 are adjacent although the squares are not, and a1 and h7, one rank short of
    // a diagonal.
    const Case cases[] = {
        {S::A1, S::H8, of({S::B2, S::C3, S::D4, S::E5, S::F6, S::G7})},
        {S::H8, S::A1, of({S::B2, S::C3, S::D4, S::E5, S::F6, S::G7})},
        {S::A1, S::A8, of({S::A2, S::A3, S::A4, S::A5, S::A6, S::A7})},
        {S::H1, S::A8, of({S::G2, S::F3, S::E4, S::D5, S::C6, S::B7})},
        {S::A8, S::H1, of({S::G2, S::F3, S::E4, S::D5, S::C6, S::B7})},
        {S::H1, S::A1, of({S::B1, S::C1, S::D1, S::E1, S::F1, S::G1})},
        {S::C6, S::C3, of({S::C4, S::C5})},
        {S::D4, S::F2, of({S::E3})},
        {S::A1, S::B3, {}},
        {S::E4, S::E4, {}},
        {S::A1, S::A2, {}},
        {S::E4, S::F5, {}},
        {S::H1, S::A2, {}},
        {S::A1, S::H7, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LOOKUPS.get_in_between(idx(c.a), idx(c.b)), c.expected) << to_string(c.a) << to_string(c.b);
    }
}

TEST(InBetween, EveryPairMatchesWalkingTheLine) {
    for (unsigned a = 0; a < 64; ++a) {
        for (unsigned b = 0; b < 64; ++b) {
            const Bitboard between = LOOKUPS.get_in_between(a, b);
            ASSERT_EQ(between, ref_between(a, b)) << a << " " << b;
            // The indices are swapped here: the squares between two ends do not depend on which
            // end comes first.
            EXPECT_EQ(between, LOOKUPS.in_between[b][a]);
            EXPECT_FALSE(between.contains(square_at(a)));
            EXPECT_FALSE(between.contains(square_at(b)));
        }
    }
    // Building the table again from fresh rays must give the stored one, which ties the generator
    // to the table that the loops above have checked.
    EXPECT_EQ(gen_in_between(gen_ray_attacks()), LOOKUPS.in_between);
}

TEST(InBetweenDeathTest, SquareOutsideTheBoardStops) {
    // A bad number is tried in each position with a valid one in the other, so both indices must
    // be checked. The pattern accepts either wording of the message.
    EXPECT_DEATH((void)LOOKUPS.get_in_between(64, 0), "out of (bounds|range)");
    EXPECT_DEATH((void)LOOKUPS.get_in_between(3, 64), "out of (bounds|range)");
}

TEST(LeaperTables, KnightAndKingMoves) {
    // 0x302 has bits 1, 8 and 9 set: b1, a2 and b2.
    EXPECT_EQ(LOOKUPS.king_moves[idx(Square::A1)].bits, 0x302u);
    // 0x705 has bits 0, 2, 8, 9 and 10 set: a1, c1, a2, b2 and c2.
    EXPECT_EQ(LOOKUPS.king_moves[idx(Square::B1)].bits, 0x705u);
    // Bits 54, 55 and 62 are g7, h7 and g8.
    EXPECT_EQ(LOOKUPS.king_moves[idx(Square::H8)].bits, 0x40C0000000000000u);
    EXPECT_EQ(LOOKUPS.king_moves[idx(Square::E4)],
              of({Square::D3, Square::E3, Square::F3, Square::D4, Square::F4, Square::D5, Square::E5, Square::F5}));
    // In the corners six of the eight jumps leave the board, and none may come back on the
    // opposite edge.
    EXPECT_EQ(LOOKUPS.knight_moves[idx(Square::A1)], of({Square::B3, Square::C2}));
    EXPECT_EQ(LOOKUPS.knight_moves[idx(Square::H8)], of({Square::F7, Square::G6}));
    EXPECT_EQ(LOOKUPS.knight_moves[idx(Square::E4)].count(), 8u);
    EXPECT_EQ(LOOKUPS.knight_moves[idx(Square::B1)], of({Square::A3, Square::C3, Square::D2}));
    EXPECT_EQ(LOOKUPS.knight_moves[idx(Square::G2)], of({Square::E1, Square::E3, Square::F4, Square::H4}));

    for (unsigned s = 0; s < 64; ++s) {
        EXPECT_EQ(LOOKUPS.knight_moves[s], ref_knight(s)) << s;
        EXPECT_EQ(LOOKUPS.king_moves[s], ref_king(s)) << s;
    }
    EXPECT_EQ(gen_knight_moves(), LOOKUPS.knight_moves);
    EXPECT_EQ(gen_king_moves(), LOOKUPS.king_moves);
}

TEST(Rays, TableAndUnblockedRays) {
    const RayTable rays = gen_ray_attacks();
    for (unsigned s = 0; s < 64; ++s) {
        for (unsigned d = 0; d < 8; ++d) {
            EXPECT_EQ(rays[s][d], ref_ray(s, DIRECTION_DELTAS[d], Bitboard())) << s << " dir " << d;
            // A set of one square must spread just as the table's ray for that square does.
            EXPECT_EQ(unblocked_ray_attacks(Bitboard(square_at(s)), static_cast<Direction>(d)), rays[s][d]);
        }
    }
    // The first four directions raise the square number (by 1, 8, 9 and 7) and the last four lower
    // it. So h8, the highest square, has no ray in the first group, and a1, the lowest, has none
    // in the second.
    for (unsigned d = 0; d < 4; ++d) {
        EXPECT_TRUE(rays[idx(Square::H8)][d].is_empty()) << d;
        EXPECT_TRUE(rays[idx(Square::A1)][d + 4].is_empty()) << d + 4;
    }
    // A set spreads from every member; a member is in the result only when
    // a step reaches it.
    EXPECT_EQ(unblocked_ray_attacks(of({Square::A1, Square::H1}), Direction::East), Bitboard::rank(0) - Bitboard(Square::A1));
    // e5 is in the result because e4 steps onto it; e4 is not, since nothing reaches it.
    EXPECT_EQ(unblocked_ray_attacks(of({Square::E4, Square::E5}), Direction::North),
              of({Square::E5, Square::E6, Square::E7, Square::E8}));
    // Both rays end on the a-file, at a5 and a6, and must not carry on at the h-file.
    EXPECT_EQ(unblocked_ray_attacks(of({Square::C3, Square::F1}), Direction::NorthWest),
              of({Square::B4, Square::A5, Square::E2, Square::D3, Square::C4, Square::B5, Square::A6}));
    // Adding 1 to h5 (39) gives a6 (40), so a shift that ignored the edge would leave a square
    // here.
    EXPECT_TRUE(unblocked_ray_attacks(Bitboard(Square::H5), Direction::East).is_empty());
}

TEST(SlowAttacks, RookFromTheCorner) {
    const RayTable rays = gen_ray_attacks();
    // This overload takes the blockers first, then a square number and the ray table. The low byte
    // 0xFE is b1 to h1, and the seven 01 bytes above it are a2 to a8, which makes 14 squares.
    EXPECT_EQ(rook_attacks(Bitboard(), idx(Square::A1), rays).bits, 0x01010101010101FEu);
    EXPECT_EQ(rook_attacks(Bitboard(), idx(Square::A1), rays).count(), 14u);
    EXPECT_EQ(rook_attacks(Bitboard(Square::A4), idx(Square::A1), rays),
              of({Square::A2, Square::A3, Square::A4}) | (Bitboard::rank(0) - Bitboard(Square::A1)));
    // A blocker beside the rook is itself attacked, whatever stands on it.
    EXPECT_EQ(rook_attacks(of({Square::B1, Square::A2}), idx(Square::A1), rays), of({Square::B1, Square::A2}));
    // An empty board gives a bishop on d4 13 squares. The blocker on f6 hides g7 and h8, which
    // leaves 11.
    EXPECT_EQ(bishop_attacks(Bitboard(Square::F6), idx(Square::D4), rays),
              of({Square::A1, Square::B2, Square::C3, Square::E5, Square::F6, Square::C5, Square::B6, Square::A7,
                  Square::E3, Square::F2, Square::G1}));
}

TEST(SlowAttacks, MatchWalkingForRandomBlockers) {
    const RayTable rays = gen_ray_attacks();
    quillmere_test::TestRng rng(2024);
    for (unsigned s = 0; s < 64; ++s) {
        for (int n = 0; n < 64; ++n) {
            // Alternates between about a quarter and about half of the squares filled, so both
            // long and short rays come up. A blocker may fall on the slider's own square; that
            // changes nothing in the reference, which starts one step away.
            const Bitboard blockers = (n % 2 == 0) ? sparse(rng) : Bitboard(rng.next());
            const Bitboard rook = ref_slider(s, ROOK_DELTAS, blockers);
            const Bitboard bishop = ref_slider(s, BISHOP_DELTAS, blockers);
            ASSERT_EQ(rook_attacks(blockers, s, rays), rook) << s << " " << blockers.bits;
            ASSERT_EQ(bishop_attacks(blockers, s, rays), bishop) << s << " " << blockers.bits;
            // Rook and bishop rays share no square, and both see the same blockers, so the queen's
            // attacks are simply their union.
            ASSERT_EQ(queen_attacks(blockers, s, rays), rook | bishop) << s << " " << blockers.bits;
        }
    }
}

TEST(SlowAttacksDeathTest, SquareOutsideTheBoardStops) {
    // Built outside the death checks, so that the call under test is what has to stop the program.
    const RayTable rays = gen_ray_attacks();
    EXPECT_DEATH((void)rook_attacks(Bitboard(), 64, rays), "out of (bounds|range)");
    EXPECT_DEATH((void)bishop_attacks(Bitboard(), 64, rays), "out of (bounds|range)");
    EXPECT_DEATH((void)queen_attacks(Bitboard(), 64, rays), "out of (bounds|range)");
    EXPECT_DEATH((void)rook_attack_blocker_mask(64, rays), "out of (bounds|range)");
    EXPECT_DEATH((void)bishop_attack_blocker_mask(64, rays), "out of (bounds|range)");
}

TEST(BlockerMasks, ContentsAndSizes) {
    const RayTable rays = gen_ray_attacks();
    // h1 and a8 are missing because nothing lies behind them.
    EXPECT_EQ(rook_attack_blocker_mask(idx(Square::A1), rays),
              of({Square::B1, Square::C1, Square::D1, Square::E1, Square::F1, Square::G1, Square::A2, Square::A3,
                  Square::A4, Square::A5, Square::A6, Square::A7}));
    EXPECT_EQ(bishop_attack_blocker_mask(idx(Square::A1), rays),
              of({Square::B2, Square::C3, Square::D4, Square::E5, Square::F6, Square::G7}));

    // Square numbers are rank * 8 + file, so d4 is 3 * 8 + 3 = 27.
    const std::set<unsigned> centre{27, 28, 35, 36};                                       // d4 e4 d5 e5
    const std::set<unsigned> ring{18, 19, 20, 21, 26, 29, 34, 37, 42, 43, 44, 45};  // c3..f6 around them
    for (unsigned s = 0; s < 64; ++s) {
        const bool file_edge = s % 8 == 0 || s % 8 == 7;
        const bool rank_edge = s / 8 == 0 || s / 8 == 7;
        const Bitboard rook = rook_attack_blocker_mask(s, rays);
        const Bitboard bishop = bishop_attack_blocker_mask(s, rays);
        EXPECT_EQ(rook, ref_blocker_mask(s, ROOK_DELTAS)) << s;
        EXPECT_EQ(bishop, ref_blocker_mask(s, BISHOP_DELTAS)) << s;
        // The corner case must be tested first, since a corner also meets the looser condition
        // after it. On a4 the file gives a2, a3, a5, a6 and a7 and the rank gives b4 to g4, 11 in
        // all; on d4 each line gives 5, so 10.
        EXPECT_EQ(rook.count(), file_edge && rank_edge ? 12u : file_edge || rank_edge ? 11u : 10u) << s;
        // From d4 the four diagonals give 2, 3, 2 and 2 squares short of the edge, 9 in all. From
        // c3 they give 1, 4, 1 and 1, so 7. Squares outside the corners, centre and ring have 5,
        // as a4 does with b5, c6, d7, b3 and c2.
        const unsigned bishop_size = (file_edge && rank_edge) ? 6 : centre.count(s) ? 9 : ring.count(s) ? 7 : 5;
        EXPECT_EQ(bishop.count(), bishop_size) << s;
    }
}

TEST(BlockerArrangements, EnumerateTheSubsetsOfAMask) {
    const Bitboard three = of({Square::B1, Square::C1, Square::D1});
    EXPECT_EQ(nth_blocker_arrangement_for_mask(0, three), Bitboard());
    EXPECT_EQ(nth_blocker_arrangement_for_mask(1, three), Bitboard(Square::B1));
    // Each bit of the number picks one square of the mask, counted from the lowest. 5 is binary
    // 101, so it takes the first and third squares, b1 and d1.
    EXPECT_EQ(nth_blocker_arrangement_for_mask(5, three), of({Square::B1, Square::D1}));
    EXPECT_EQ(nth_blocker_arrangement_for_mask(6, three), of({Square::C1, Square::D1}));
    EXPECT_EQ(nth_blocker_arrangement_for_mask(7, three), three);
    // An empty mask has a single arrangement, the empty one.
    EXPECT_EQ(nth_blocker_arrangement_for_mask(0, Bitboard()), Bitboard());

    const RayTable rays = gen_ray_attacks();
    const Bitboard mask = rook_attack_blocker_mask(idx(Square::A1), rays);
    EXPECT_EQ(nth_blocker_arrangement_for_mask(1, mask), Bitboard(Square::B1));
    // The mask holds twelve squares, b1 to g1 for bits 0 to 5 and a2 to a7 for bits 6 to 11, so
    // bit 11 picks a7.
    EXPECT_EQ(nth_blocker_arrangement_for_mask(1u << 11, mask), Bitboard(Square::A7));
    // 4095 is 2^12 - 1: twelve bits set, so the whole mask.
    EXPECT_EQ(nth_blocker_arrangement_for_mask(4095, mask), mask);
    std::set<std::uint64_t> subsets;
    for (std::uint64_t n = 0; n < 4096; ++n) {
        const Bitboard subset = nth_blocker_arrangement_for_mask(n, mask);
        // Subtraction removes the mask's squares, so an empty result means that nothing outside
        // the mask was set.
        EXPECT_EQ(subset - mask, Bitboard());
        EXPECT_EQ(subset.count(), static_cast<unsigned>(std::popcount(n)));
        subsets.insert(subset.bits);
    }
    // A mask of twelve squares has 2^12 = 4096 subsets. As each result lies within the mask and no
    // two are equal, each subset has turned up exactly once.
    EXPECT_EQ(subsets.size(), 4096u);
}

TEST(AttackedSquares, LiftedKingLetsTheRookSeeBehindIt) {
    const BoardRepr placement = placement_with({{Square::A1, Piece::WhiteRook}, {Square::E1, Piece::BlackKing},
                                                {Square::H8, Piece::WhiteKing}});
    const Bitboard occupancy = placement.occupied();
    const Bitboard behind = of({Square::F1, Square::G1, Square::H1});

    // The colour names the defending side, so these are White's attacks. With e1 out of the
    // occupancy the rook's ray runs on to h1, which shows that a king stepping back along the ray
    // would still be attacked.
    const Bitboard lifted = attacked_squares(placement, Color::Black, occupancy - Bitboard(Square::E1));
    EXPECT_EQ(lifted & behind, behind);
    // With the king left in, the ray ends on e1: that square is attacked but those behind it are
    // not.
    const Bitboard blocked = attacked_squares(placement, Color::Black, occupancy);
    EXPECT_TRUE(blocked.contains(Square::E1));
    EXPECT_TRUE((blocked & behind).is_empty());
    // Black's own pieces attack nothing here when White is the defending side.
    EXPECT_EQ(attacked_squares(placement, Color::White, occupancy), ref_king(idx(Square::E1)));
}

TEST(AttackedSquares, PawnsAttackDiagonallyForwards) {
    const BoardRepr placement = placement_with({{Square::A2, Piece::WhitePawn}, {Square::H4, Piece::WhitePawn},
                                                {Square::A7, Piece::BlackPawn}, {Square::E5, Piece::BlackPawn}});
    const Bitboard occupancy = placement.occupied();
    // a2 and h4 stand on edge files and so attack one square each. The squares straight ahead, a3
    // and h5, are not in the result.
    EXPECT_EQ(attacked_squares(placement, Color::Black, occupancy), of({Square::B3, Square::G5}));
    EXPECT_EQ(attacked_squares(placement, Color::White, occupancy),
              of({Square::B6, Square::D4, Square::F4}));
}

TEST(AttackersOn, FindsPiecesOfBothColours) {
    const BoardRepr placement = placement_with({{Square::F2, Piece::WhiteKnight},
                                                {Square::D5, Piece::BlackPawn},
                                                {Square::E2, Piece::BlackRook},
                                                {Square::E1, Piece::WhiteRook},
                                                {Square::D3, Piece::WhitePawn},
                                                {Square::H7, Piece::BlackBishop},
                                                {Square::G6, Piece::WhiteBishop},
                                                {Square::H4, Piece::BlackQueen},
                                                {Square::B1, Piece::BlackKing}});
    // Kept apart from the placement so that single pieces can be lifted below: occupancy decides
    // what blocks a ray, while the placement decides which pieces exist.
    const Bitboard occupancy = placement.occupied();
    // The bishop on h7 is behind g6; the queen on h4 sees e4 along the rank.
    const Bitboard direct = of({Square::F2, Square::D5, Square::E2, Square::D3, Square::G6, Square::H4});
    EXPECT_EQ(attackers_on(placement, occupancy, Square::E4), direct);
    // With e2 lifted the rook on e1 joins; e2 is still in the placement and still reported.
    EXPECT_EQ(attackers_on(placement, occupancy - Bitboard(Square::E2), Square::E4),
              direct | Bitboard(Square::E1));
    // With g6 lifted the bishop on h7 joins.
    EXPECT_EQ(attackers_on(placement, occupancy - Bitboard(Square::G6), Square::E4),
              direct | Bitboard(Square::H7));

    // A white pawn on d5 does not attack e4 (it attacks e6); a black one on d3 does not either.
    const BoardRepr pawns = placement_with({{Square::D5, Piece::WhitePawn}, {Square::D3, Piece::BlackPawn},
                                            {Square::F3, Piece::WhitePawn}, {Square::F5, Piece::BlackPawn}});
    // A white pawn attacks e4 from the rank below and a black one from the rank above, so the test
    // for each colour must look the opposite way to the pawn's own advance.
    EXPECT_EQ(attackers_on(pawns, pawns.occupied(), Square::E4), of({Square::F3, Square::F5}));
}

// Both queries against per-piece walking, over many positions and thinned
// occupancies.
TEST(AttackQueries, MatchPerPieceWalking) {
    quillmere_test::TestRng rng(99);
    for (const Board& board : quillmere_test::random_playout_boards(5, 1, 60)) {
        const BoardRepr& placement = board.placement;
        // The OR of two random words keeps about three quarters of the occupied squares. Pieces
        // thinned out stop blocking but still attack, since the placement is unchanged.
        const Bitboard occupancy = placement.occupied() & Bitboard(rng.next() | rng.next());
        for (const Color side : {Color::White, Color::Black}) {
            Bitboard expected;
            for (const auto& [piece, s] : placement.pieces()) {
                // side is the defender, so the pieces of the other colour are the ones that count.
                if (color_of(piece) != side) expected |= ref_piece_attacks(piece, index_of(s), occupancy);
            }
            ASSERT_EQ(attacked_squares(placement, side, occupancy), expected) << board.fen();
        }
        for (unsigned target = 0; target < 64; ++target) {
            Bitboard expected;
            for (const auto& [piece, s] : placement.pieces()) {
                // The question is asked from the piece's end: a piece belongs in the answer when
                // its own attacks reach the target. This covers empty and occupied targets alike,
                // whatever colour stands there.
                if (ref_piece_attacks(piece, index_of(s), occupancy).contains(square_at(target))) {
                    expected |= Bitboard(s);
                }
            }
            ASSERT_EQ(attackers_on(placement, occupancy, square_at(target)), expected)
                << board.fen() << " target " << target;
        }
    }
}
