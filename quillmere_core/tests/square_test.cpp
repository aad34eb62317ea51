#include <gtest/gtest.h>

#include "board/square.hpp"

using namespace quillmere_core::board;

TEST(Square, ParsesAndPrints) {
    ASSERT_TRUE(parse_square("e4"));
    EXPECT_EQ(*parse_square("e4"), Square::E4);
}
