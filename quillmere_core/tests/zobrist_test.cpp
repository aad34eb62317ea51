/*
 * Tests the Zobrist hashing of positions from the bottom up. The ChaCha block function is first
 * compared with known output, then the key table is rebuilt from that function, then lookups are
 * checked against table positions, and finally whole boards are hashed. The order matters when
 * reading failures: an error in the block function also shows up in the table test. Board tests
 * work mostly by XOR, since equal parts of two hashes cancel and leave just the keys that differ.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "board/board.hpp"
#include "board/zobrist.hpp"
#include "test_positions.hpp"
#include "util/chacha.hpp"

using namespace quillmere_core::board;
using quillmere_core::util::chacha_block;
using quillmere_core::util::ChaChaRng;
using quillmere_core::util::ChaChaState;

namespace {

// Four words are given and aggregate initialisation zeroes the other twelve. Tests copy this state
// and fill in key, counter or nonce where they need them.
constexpr ChaChaState SIGMA_ONLY{0x61707865, 0x3320646e, 0x79622d32, 0x6b206574};

// The keystream block as bytes, each word little-endian.
std::vector<std::uint8_t> serialize(const ChaChaState& words) {
    std::vector<std::uint8_t> bytes;
    for (const std::uint32_t w : words) {
        // Low byte first, so 0xe4e7f110 becomes 10 f1 e7 e4.
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<std::uint8_t>(w >> shift));
        }
    }
    return bytes;
}

// Draws whole blocks of 16 words, so a count that is not a multiple of 16 is rounded up. The
// generator is taken by reference and moves on: 32 words give two blocks, 128 bytes.
std::vector<std::uint8_t> keystream(ChaChaRng<20>& rng, std::size_t words) {
    ChaChaState block{};
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < words; i += 16) {
        for (auto& w : block) {
            w = rng.next_u32();
        }
        const auto part = serialize(block);
        bytes.insert(bytes.end(), part.begin(), part.end());
    }
    return bytes;
}

// Recomputes the hash from the pieces alone, as a check on the one stored in the placement. Each
// piece XORs in key code * 64 + square, so a white pawn on e2 uses 1 * 64 + 12 = 76. Empty squares
// add nothing, and an empty board gives 0.
std::uint64_t placement_hash_from_scratch(const BoardRepr& placement) {
    std::uint64_t hash = 0;
    for (unsigned index = 0; index < 64; ++index) {
        const Square s = static_cast<Square>(index);
        const Piece p = placement.piece_at(s);
        if (p != Piece::None) {
            hash ^= ZOBRIST_TABLE.keys[code_of(p) * 64u + index];
        }
    }
    return hash;
}

Board board_from_fen(std::string_view fen) { return quillmere_test::parse_fen_or_die(fen); }

}  // namespace

// RFC 8439, section 2.3.2: key 00..1f, block counter 1 (word 12), nonce
// 00 00 00 09 00 00 00 4a 00 00 00 00 (words 13..15).
TEST(ChaCha, BlockFunctionMatchesRfc8439) {
    ChaChaState input = SIGMA_ONLY;
    for (int i = 0; i < 8; ++i) {
        const auto b = static_cast<std::uint32_t>(4 * i);
        // Packs four consecutive key bytes with the lowest in the low byte. For i = 1 they are 04
        // to 07, which makes 0x07060504.
        input[4 + i] = b | (b + 1) << 8 | (b + 2) << 16 | (b + 3) << 24;
    }
    input[12] = 0x00000001;
    input[13] = 0x09000000;
    input[14] = 0x4a000000;
    input[15] = 0x00000000;
    const ChaChaState expected{0xe4e7f110, 0x15593bd1, 0x1fdd0f50, 0xc47120a3, 0xc7f4d1c7, 0x0368c033,
                               0x9aaa2204, 0x4e6cd4c3, 0x466482d2, 0x09aa9f07, 0x05d7c214, 0xa2028bd9,
                               0xd19c12b5, 0xb94e16de, 0xe883d0cb, 0x4e3c50a2};
    EXPECT_EQ(chacha_block(input, 20), expected);
    const std::vector<std::uint8_t> expected_bytes{
        0x10, 0xf1, 0xe7, 0xe4, 0xd1, 0x3b, 0x59, 0x15, 0x50, 0x0f, 0xdd, 0x1f, 0xa3, 0x20, 0x71, 0xc4,
        0xc7, 0xd1, 0xf4, 0xc7, 0x33, 0xc0, 0x68, 0x03, 0x04, 0x22, 0xaa, 0x9a, 0xc3, 0xd4, 0x6c, 0x4e,
        0xd2, 0x82, 0x64, 0x46, 0x07, 0x9f, 0xaa, 0x09, 0x14, 0xc2, 0xd7, 0x05, 0xd9, 0x8b, 0x02, 0xa2,
        0xb5, 0x12, 0x9c, 0xd1, 0xde, 0x16, 0x4e, 0xb9, 0xcb, 0xd0, 0x83, 0xe8, 0xa2, 0x50, 0x3c, 0x4e};
    EXPECT_EQ(serialize(chacha_block(input, 20)), expected_bytes);
}

// The all-zero key and nonce: the first two ChaCha20 keystream blocks
// (counter 0 and 1), which also shows the counter advancing.
TEST(ChaCha, ZeroKeyChaCha20Keystream) {
    ChaChaRng<20> rng(std::array<std::uint8_t, 32>{});
    const std::vector<std::uint8_t> expected{
        0x76, 0xb8, 0xe0, 0xad, 0xa0, 0xf1, 0x3d, 0x90, 0x40, 0x5d, 0x6a, 0xe5, 0x53, 0x86, 0xbd, 0x28,
        0xbd, 0xd2, 0x19, 0xb8, 0xa0, 0x8d, 0xed, 0x1a, 0xa8, 0x36, 0xef, 0xcc, 0x8b, 0x77, 0x0d, 0xc7,
        0xda, 0x41, 0x59, 0x7c, 0x51, 0x57, 0x48, 0x8d, 0x77, 0x24, 0xe0, 0x3f, 0xb8, 0xd8, 0x4a, 0x37,
        0x6a, 0x43, 0xb8, 0xf4, 0x15, 0x18, 0xa1, 0x1c, 0xc3, 0x87, 0xb6, 0x69, 0xb2, 0xee, 0x65, 0x86,
        0x9f, 0x07, 0xe7, 0xbe, 0x55, 0x51, 0x38, 0x7a, 0x98, 0xba, 0x97, 0x7c, 0x73, 0x2d, 0x08, 0x0d,
        0xcb, 0x0f, 0x29, 0xa0, 0x48, 0xe3, 0x65, 0x69, 0x12, 0xc6, 0x53, 0x3e, 0x32, 0xee, 0x7a, 0xed,
        0x29, 0xb7, 0x21, 0x76, 0x9c, 0xe6, 0x4e, 0x43, 0xd5, 0x71, 0x33, 0xb0, 0x74, 0xd8, 0x39, 0xd5,
        0x31, 0xed, 0x1f, 0x28, 0x51, 0x0a, 0xfb, 0x45, 0xac, 0xe1, 0x0a, 0x1f, 0x4b, 0x79, 0x4d, 0x6f};
    EXPECT_EQ(keystream(rng, 32), expected);
}

// The all-zero 256-bit key and IV with 12 rounds: the first keystream block.
TEST(ChaCha, ZeroKeyChaCha12FirstBlock) {
    ChaChaState input = SIGMA_ONLY;
    const std::vector<std::uint8_t> expected{
        0x9b, 0xf4, 0x9a, 0x6a, 0x07, 0x55, 0xf9, 0x53, 0x81, 0x1f, 0xce, 0x12, 0x5f, 0x26, 0x83, 0xd5,
        0x04, 0x29, 0xc3, 0xbb, 0x49, 0xe0, 0x74, 0x14, 0x7e, 0x00, 0x89, 0xa5, 0x2e, 0xae, 0x15, 0x5f,
        0x05, 0x64, 0xf8, 0x79, 0xd2, 0x7a, 0xe3, 0xc0, 0x2c, 0xe8, 0x28, 0x34, 0xac, 0xfa, 0x8c, 0x79,
        0x3a, 0x62, 0x9f, 0x2c, 0xa0, 0xde, 0x69, 0x19, 0x61, 0x0b, 0xe8, 0x2f, 0x41, 0x13, 0x26, 0xbe};
    // Calls the block function directly with 12 rounds, the same call that the table test below
    // uses to rebuild the keys.
    EXPECT_EQ(serialize(chacha_block(input, 12)), expected);
}

TEST(ZobristTable, KeysAreTheChaCha12KeystreamInOrder) {
    // Key 0: the first two words of the zero-seed ChaCha12 keystream
    // above, 6a9af49b (low half) and 53f95507 (high half).
    EXPECT_EQ(ZOBRIST_TABLE.keys[0], 0x53F955076A9AF49Bull);
    // Words 2 and 3 of that block: bytes 81 1f ce 12 form the low half and 5f 26 83 d5 the high
    // half.
    EXPECT_EQ(ZOBRIST_TABLE.keys[1], 0xD583265F12CE1F81ull);

    // Every key is the next pair of words, block counter 0, 1, 2, ... in
    // words 12 and 13, nonce 0.
    std::vector<std::uint32_t> words;
    // A block yields 16 words, enough for eight keys. The last block may supply more than the
    // table needs, and the surplus is ignored.
    for (std::uint32_t counter = 0; words.size() < 2 * ZobristTable::KEY_COUNT; ++counter) {
        ChaChaState input = SIGMA_ONLY;
        input[12] = counter;
        const ChaChaState block = chacha_block(input, 12);
        words.insert(words.end(), block.begin(), block.end());
    }
    for (std::size_t i = 0; i < ZobristTable::KEY_COUNT; ++i) {
        // Both words are widened before the shift, because shifting a 32-bit value by 32 is
        // undefined.
        ASSERT_EQ(ZOBRIST_TABLE.keys[i], std::uint64_t{words[2 * i]} | std::uint64_t{words[2 * i + 1]} << 32)
            << "key " << i;
    }
    EXPECT_EQ(&ZobristTable::get_instance(), &ZOBRIST_TABLE);

    // Sorting a copy brings equal keys together and puts the smallest first, so one look at the
    // front rules out zero. A zero key would leave the hash unchanged, and two equal keys would
    // cancel each other.
    std::vector<std::uint64_t> sorted(ZOBRIST_TABLE.keys.begin(), ZOBRIST_TABLE.keys.end());
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "keys repeat";
    EXPECT_NE(sorted.front(), 0u);
}

// The table is laid out in runs: 16 piece codes of 64 squares up to 1023, Black to move at 1024,
// the 16 castling sets from 1025, and the eight en passant files from 1041. White to move and no
// en passant square contribute 0.
TEST(ZobristHash, KeyLookupsIndexTheTable) {
    const auto& keys = ZOBRIST_TABLE.keys;
    EXPECT_EQ(ZobristHash::piece(Piece::WhitePawn, Square::A1), keys[64]);
    EXPECT_EQ(ZobristHash::piece(Piece::WhitePawn, Square::E2), keys[64 + 12]);
    EXPECT_EQ(ZobristHash::piece(Piece::BlackKing, Square::H8), keys[14 * 64 + 63]);
    EXPECT_EQ(ZobristHash::color(Color::White), 0u);
    EXPECT_EQ(ZobristHash::color(Color::Black), keys[1024]);
    for (std::uint8_t rights = 0; rights < 16; ++rights) {
        EXPECT_EQ(ZobristHash::castling(Castling(rights)), keys[1025 + rights]) << int{rights};
    }
    for (unsigned file = 0; file < 8; ++file) {
        const auto expected = keys[1041 + file];
        // Ranks 3 and 6 share one key per file. The side to move has its own key and keeps the two
        // cases apart.
        EXPECT_EQ(ZobristHash::en_passant(make_square(file, 2)), expected) << file;
        EXPECT_EQ(ZobristHash::en_passant(make_square(file, 5)), expected) << file;
    }
    EXPECT_EQ(ZobristHash::en_passant(std::nullopt), 0u);

    // XOR undoes itself, so the same call both places and removes a piece. The black queen has
    // code 13, and d8 is 7 * 8 + 3 = 59.
    ZobristHash hash;
    hash.toggle_piece(Piece::BlackQueen, Square::D8);
    EXPECT_EQ(hash.value, keys[13 * 64 + 59]);
    hash.toggle_piece(Piece::BlackQueen, Square::D8);
    EXPECT_EQ(hash.value, 0u);
}

TEST(ZobristHash, StartingPosition) {
    const Board start = Board::starting_position();
    EXPECT_EQ(start.placement.hash, placement_hash_from_scratch(start.placement));
    // White to move and no en passant square add 0, which leaves the placement and the key for all
    // four rights.
    EXPECT_EQ(start.zobrist_hash.value, start.placement.hash ^ ZOBRIST_TABLE.keys[1025 + 15]);
    // The same value in every build and every process: the keys come from
    // a fixed seed.
    EXPECT_EQ(start.zobrist_hash.value, 0x08C929BD5C69E899ull);
    // Its top hexadecimal digit is 0, so it prints with 15 digits.
    EXPECT_EQ(debug_string(start.zobrist_hash), "ZobristHash(0x8C929BD5C69E899)");
}

TEST(ZobristHash, DoublePushAddsPawnColourAndEnPassantKeys) {
    Board board = Board::starting_position();
    const std::uint64_t before = board.zobrist_hash.value;
    ASSERT_TRUE(board.push_uci("e2e4"));
    ASSERT_EQ(board.en_passant, Square::E3);
    // The change in the hash, not its full value: the pawn leaves e2 and appears on e4, the turn
    // passes to Black, and e3 is set. The castling key is in both hashes and cancels.
    const std::uint64_t expected = ZobristHash::piece(Piece::WhitePawn, Square::E2) ^
                                   ZobristHash::piece(Piece::WhitePawn, Square::E4) ^
                                   ZobristHash::color(Color::Black) ^ ZobristHash::en_passant(Square::E3);
    EXPECT_EQ(board.zobrist_hash.value ^ before, expected);
    // A position reached by a move must hash like the same position read from FEN.
    EXPECT_EQ(board.zobrist_hash,
              board_from_fen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1").zobrist_hash);
    board.pop_move();
    EXPECT_EQ(board.zobrist_hash.value, before);
}

TEST(ZobristHash, SideToMoveAndEnPassantSquareChangeTheHash) {
    const auto hash = [](std::string_view fen) { return board_from_fen(fen).zobrist_hash.value; };
    const char* white = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
    const char* black = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 2 3";
    EXPECT_EQ(hash(black) ^ hash(white), ZOBRIST_TABLE.keys[1024]);

    // No capture is possible on either square, yet the hashes differ.
    const char* none = "rnbqkbnr/pppp1ppp/8/4p3/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 2";
    const char* on_e6 = "rnbqkbnr/pppp1ppp/8/4p3/8/8/PPPPPPPP/RNBQKBNR w KQkq e6 0 2";
    const char* on_d6 = "rnbqkbnr/pppp1ppp/8/4p3/8/8/PPPPPPPP/RNBQKBNR w KQkq d6 0 2";
    EXPECT_EQ(hash(on_e6) ^ hash(none), ZOBRIST_TABLE.keys[1041 + 4]);
    EXPECT_EQ(hash(on_d6) ^ hash(none), ZOBRIST_TABLE.keys[1041 + 3]);
    EXPECT_NE(hash(on_e6), hash(on_d6));

    // Castling rights: the empty set contributes key 0 of the castling keys.
    const char* no_rights = "rnbqkbnr/pppp1ppp/8/4p3/8/8/PPPPPPPP/RNBQKBNR w - - 0 2";
    const char* kq = "rnbqkbnr/pppp1ppp/8/4p3/8/8/PPPPPPPP/RNBQKBNR w Kq - 0 2";
    EXPECT_EQ(hash(none) ^ hash(no_rights), ZOBRIST_TABLE.keys[1025 + 15] ^ ZOBRIST_TABLE.keys[1025]);
    // Rights K and q are bits 1 and 8, so their set is number 9.
    EXPECT_EQ(hash(kq) ^ hash(no_rights), ZOBRIST_TABLE.keys[1025 + 9] ^ ZOBRIST_TABLE.keys[1025]);
}

TEST(ZobristHash, MakeAndTakeBackRestoresTheHash) {
    for (auto board : quillmere_test::random_playout_boards(7, 1, 40)) {
        const ZobristHash before = board.zobrist_hash;
        // The move list is built once from the starting position, so each move has to be taken
        // back before the next is made. A wrong hash after pop_move stops the test, since later
        // comparisons would start from a damaged board.
        for (const Move move : board.legal_moves()) {
            board.push_move_unchecked(move);
            EXPECT_EQ(board.placement.hash, placement_hash_from_scratch(board.placement)) << debug_string(move);
            board.pop_move();
            ASSERT_EQ(board.zobrist_hash, before) << debug_string(move);
        }
    }
}

TEST(ZobristHash, DebugFormFillsToSixteenCharactersWithThePrefix) {
    struct Case {
        std::uint64_t value;
        const char* text;
    };
    // The field is 16 characters wide including "0x", so at least 14 digits appear. Twelve
    // significant digits gain two zeros, five gain nine, and values with 15 or 16 digits are
    // printed in full and run past the width.
    const Case cases[] = {
        {0xFEDCBA9876543210, "ZobristHash(0xFEDCBA9876543210)"},
        {0x0FEDCBA987654321, "ZobristHash(0xFEDCBA987654321)"},
        {0x00ABCDEF01234567, "ZobristHash(0xABCDEF01234567)"},
        {0x0000ABCDEF012345, "ZobristHash(0x00ABCDEF012345)"},
        {0x00000000000ABCDE, "ZobristHash(0x000000000ABCDE)"},
        {0x0000000000000000, "ZobristHash(0x00000000000000)"},
        {0x1000000000000000, "ZobristHash(0x1000000000000000)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(debug_string(ZobristHash(c.value)), c.text);
    }
}
