/*
 * Checks Bitboard, a 64-bit set of squares in which bit 0 is A1, bit 7 is H1 and bit 63 is H8.
 * Expected values come from hand-written masks or from plain file and rank arithmetic, so the
 * class is not compared with itself. The two helpers build sets and long strings for the cases.
 * The later tests cover text in both directions: debug_string draws a picture with rank 8 on top,
 * and parse_bitboard reads 64 cells in that same order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "board/bitboard.hpp"

using namespace quillmere_core::board;

namespace {

// Sets the bits directly instead of going through Bitboard's operators, so a fault in those cannot
// hide in the expected sets. A square listed twice counts once.
Bitboard squares(std::initializer_list<Square> list) {
    Bitboard b;
    for (const Square s : list) {
        b.bits |= std::uint64_t{1} << static_cast<unsigned>(s);
    }
    return b;
}

// Appends whole cells, not single bytes, so multi-byte cells such as the no-break space can be
// repeated too.
std::string repeat(std::string_view cell, unsigned n) {
    std::string text;
    for (unsigned i = 0; i < n; ++i) {
        text += cell;
    }
    return text;
}

}  // namespace

TEST(Bitboard, SquareIsBit) {
    EXPECT_EQ(Bitboard(Square::A1).bits, 1u);
    EXPECT_EQ(Bitboard(Square::H1).bits, 0x80u);
    // One rank up adds 8 to the bit number, so A2 is bit 8, or 0x100.
    EXPECT_EQ(Bitboard(Square::A2).bits, 0x100u);
    EXPECT_EQ(Bitboard(Square::A8).bits, std::uint64_t{1} << 56);
    EXPECT_EQ(Bitboard(Square::H8).bits, std::uint64_t{1} << 63);
    EXPECT_EQ(Bitboard::rank(0).bits, 0xFFu);
    EXPECT_EQ(Bitboard::file(0).bits, 0x0101010101010101u);
    EXPECT_EQ(squares({Square::C3, Square::F6}).count(), 2u);
    EXPECT_TRUE(squares({Square::C3, Square::F6}).contains(Square::F6));
    EXPECT_FALSE(squares({Square::C3, Square::F6}).contains(Square::F5));
}

// Every step of every single square, compared with moving the file and
// rank numbers; squares that would leave the board vanish.
TEST(Bitboard, StepsMoveEverySquareAndDropTheEdges) {
    struct Step {
        const char* name;
        Bitboard (Bitboard::*op)() const;
        int file_delta;
        int rank_delta;
    };
    const Step steps[] = {
        {"north", &Bitboard::step_north, 0, 1},           {"south", &Bitboard::step_south, 0, -1},
        {"east", &Bitboard::step_east, 1, 0},             {"west", &Bitboard::step_west, -1, 0},
        {"north_east", &Bitboard::step_north_east, 1, 1}, {"north_west", &Bitboard::step_north_west, -1, 1},
        {"south_east", &Bitboard::step_south_east, 1, -1}, {"south_west", &Bitboard::step_south_west, -1, -1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        Bitboard whole_board_stepped;
        for (int index = 0; index < 64; ++index) {
            const int file = index % 8 + step.file_delta;
            const int rank = index / 8 + step.rank_delta;
            Bitboard expected;
            // File and rank are checked separately because a step off the side can give a bit
            // number that is still on the board: H4 is 31, and 31 + 1 would be A5.
            if (file >= 0 && file < 8 && rank >= 0 && rank < 8) {
                expected = Bitboard(std::uint64_t{1} << (rank * 8 + file));
            }
            EXPECT_EQ((Bitboard(std::uint64_t{1} << index).*step.op)(), expected) << "square " << index;
            whole_board_stepped |= expected;
        }
        // Stepping the full set must equal the union of the 64 single steps, which shows that
        // neighbouring squares do not disturb each other.
        EXPECT_EQ((Bitboard::full().*step.op)(), whole_board_stepped);
    }
    EXPECT_TRUE(Bitboard(Square::H4).step_east().is_empty());
    EXPECT_TRUE(Bitboard(Square::A4).step_west().is_empty());
    EXPECT_TRUE(Bitboard(Square::E8).step_north().is_empty());
    EXPECT_TRUE(Bitboard(Square::H1).step_north_east().is_empty());
    EXPECT_EQ(Bitboard(Square::B2).step_south_west(), Bitboard(Square::A1));
}

TEST(Bitboard, FlipVertical) {
    EXPECT_EQ(squares({Square::A1, Square::H2}).flip_vertical(), squares({Square::A8, Square::H7}));
    for (unsigned index = 0; index < 64; ++index) {
        // Bits 3 to 5 of the index hold the rank, and XOR with 56 turns rank r into 7 - r: H2 is
        // 15, and 15 ^ 56 is 55, H7.
        EXPECT_EQ(Bitboard(std::uint64_t{1} << index).flip_vertical(), Bitboard(std::uint64_t{1} << (index ^ 56)));
    }
    // Each rank is one byte, so the flip reverses the byte order of the value.
    EXPECT_EQ(Bitboard(0x0123456789ABCDEF).flip_vertical(), Bitboard(0xEFCDAB8967452301));
}

TEST(Bitboard, LowestAndHighestSquare) {
    EXPECT_EQ(Bitboard().lsb(), std::nullopt);
    EXPECT_EQ(Bitboard().msb(), std::nullopt);
    EXPECT_EQ(Bitboard().to_square(), std::nullopt);

    const Bitboard two = squares({Square::F6, Square::C3});
    EXPECT_EQ(two.lsb(), Square::C3);
    EXPECT_EQ(two.msb(), Square::F6);
    // With more than one square in the set, to_square gives the lowest, the same as lsb.
    EXPECT_EQ(two.to_square(), Square::C3);

    EXPECT_EQ(Bitboard::full().lsb(), Square::A1);
    EXPECT_EQ(Bitboard::full().msb(), Square::H8);
    EXPECT_EQ(Bitboard(Square::H8).lsb(), Square::H8);
    EXPECT_EQ(Bitboard(Square::A1).msb(), Square::A1);
    EXPECT_EQ(Bitboard(Square::E4).to_square(), Square::E4);
}

TEST(Bitboard, IteratesInIncreasingOrder) {
    std::vector<Square> seen;
    for (const Square s : squares({Square::H8, Square::A1, Square::E4})) {
        seen.push_back(s);
    }
    EXPECT_EQ(seen, (std::vector<Square>{Square::A1, Square::E4, Square::H8}));

    seen.clear();
    for (const Square s : Bitboard()) {
        seen.push_back(s);
    }
    EXPECT_TRUE(seen.empty());

    unsigned expected = 0;
    for (const Square s : Bitboard::full()) {
        // The post-increment ties the nth square visited to index n, and the final count of 64
        // catches a loop that ends early.
        EXPECT_EQ(index_of(s), expected++);
    }
    EXPECT_EQ(expected, 64u);
}

TEST(Bitboard, DebugPicture) {
    const std::string empty_rank = "     . . . . . . . .\n";
    EXPECT_EQ(debug_string(Bitboard()), "Bitboard(\n" + repeat(empty_rank, 8) + ")");
    EXPECT_EQ(debug_string(squares({Square::A1, Square::C1, Square::H8, Square::D5})),
              "Bitboard(\n"
              "     . . . . . . . #\n"
              "     . . . . . . . .\n"
              "     . . . . . . . .\n"
              "     . . . # . . . .\n"
              "     . . . . . . . .\n"
              "     . . . . . . . .\n"
              "     . . . . . . . .\n"
              "     # . # . . . . .\n"
              ")");
}

TEST(Bitboard, ParsesPictures) {
    const std::string nbsp = "\u00A0";
    struct Case {
        const char* name;
        std::string text;
        std::optional<Bitboard> expected;
    };
    const std::string a1_picture = repeat("........\n", 7) + "#.......\n";
    // The first cell is A8 and the last is H1, so a picture reads from rank 8 down. Exactly 64
    // cells are required. A no-break space is a cell although it is Unicode whitespace, which is
    // why 64 dots plus one are refused, while 63 dots plus ordinary whitespace are still one
    // short.
    const Case cases[] = {
        {"64 dots", repeat(".", 64), Bitboard()},
        {"64 hashes", repeat("#", 64), Bitboard::full()},
        {"first cell occupied", "#" + repeat(".", 63), Bitboard(Square::A8)},
        {"last cell occupied", repeat(".", 63) + "x", Bitboard(Square::H1)},
        {"ranks on lines", a1_picture, Bitboard(Square::A1)},
        {"zeros are empty, other digits occupied", "1" + repeat("0", 62) + "9", squares({Square::A8, Square::H1})},
        {"no-break spaces are empty cells", repeat(nbsp, 63) + "#", Bitboard(Square::H1)},
        {"a multi-byte cell counts once", "\u265B" + repeat(".", 63), Bitboard(Square::A8)},
        {"other whitespace is skipped",
         "\t#\r\n \v\f\u2003\u3000\u2028" + repeat(". ", 63) + "\n", Bitboard(Square::A8)},
        {"the debug picture of the empty set", debug_string(Bitboard()), std::nullopt},
        {"63 cells", repeat(".", 63), std::nullopt},
        {"65 cells", repeat(".", 65), std::nullopt},
        {"64 cells and a no-break space", repeat(".", 64) + nbsp, std::nullopt},
        {"63 cells and whitespace", repeat(".", 63) + " \n\t", std::nullopt},
        {"empty text", "", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse_bitboard(c.text), c.expected) << c.name;
    }
}

TEST(Bitboard, DebugPictureCellsReadBack) {
    // The picture between its parentheses is 64 cells of "#" and ".".
    for (const std::uint64_t bits : {0x0ull, 0x8000000000000001ull, 0x00FF00000000FF00ull, 0x123456789ABCDEF0ull}) {
        const std::string picture = debug_string(Bitboard(bits));
        // Skips the 9 characters of "Bitboard(" and takes 10 off the length, which also drops the
        // closing parenthesis. parse_bitboard refuses the uncut picture.
        const std::string cells = picture.substr(std::string("Bitboard(").size(),
                                                 picture.size() - std::string("Bitboard()").size());
        EXPECT_EQ(parse_bitboard(cells), Bitboard(bits)) << std::hex << bits;
    }
}
