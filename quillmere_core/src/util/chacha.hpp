#pragma once

#include <array>
#include <cstdint>

namespace quillmere_core::util {

// The ChaCha block function (D. J. Bernstein) over a 16-word state with a
// configurable number of rounds (8, 12 or 20 in the published variants).
// Everything is constexpr so that tables drawn from it can be built at
// compile time.
using ChaChaState = std::array<std::uint32_t, 16>;

constexpr std::uint32_t rotl32(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

constexpr void chacha_quarter_round(ChaChaState& s, int a, int b, int c, int d) {
    s[a] += s[b]; s[d] ^= s[a]; s[d] = rotl32(s[d], 16);
    s[c] += s[d]; s[b] ^= s[c]; s[b] = rotl32(s[b], 12);
    s[a] += s[b]; s[d] ^= s[a]; s[d] = rotl32(s[d], 8);
    s[c] += s[d]; s[b] ^= s[c]; s[b] = rotl32(s[b], 7);
}

// One keystream block: `rounds` rounds (two per double round) on the input
// state, then the input added word by word.
constexpr ChaChaState chacha_block(const ChaChaState& input, int rounds) {
    ChaChaState s = input;
    for (int i = 0; i < rounds; i += 2) {
        chacha_quarter_round(s, 0, 4, 8, 12);
        chacha_quarter_round(s, 1, 5, 9, 13);
        chacha_quarter_round(s, 2, 6, 10, 14);
        chacha_quarter_round(s, 3, 7, 11, 15);
        chacha_quarter_round(s, 0, 5, 10, 15);
        chacha_quarter_round(s, 1, 6, 11, 12);
        chacha_quarter_round(s, 2, 7, 8, 13);
        chacha_quarter_round(s, 3, 4, 9, 14);
    }
    for (int i = 0; i < 16; ++i) {
        s[i] += input[i];
    }
    return s;
}

// A seeded random generator: the ChaCha keystream in the variant with a
// 64-bit block counter (words 12, 13) and a 64-bit nonce (words 14, 15),
// read as consecutive little-endian 32-bit words.
template <int Rounds>
class ChaChaRng {
public:
    constexpr ChaChaRng(const std::array<std::uint8_t, 32>& key, std::uint64_t nonce = 0) {
        state_[0] = 0x61707865;  // "expand 32-byte k"
        state_[1] = 0x3320646e;
        state_[2] = 0x79622d32;
        state_[3] = 0x6b206574;
        for (int i = 0; i < 8; ++i) {
            state_[4 + i] = std::uint32_t{key[4 * i]} | std::uint32_t{key[4 * i + 1]} << 8 |
                            std::uint32_t{key[4 * i + 2]} << 16 | std::uint32_t{key[4 * i + 3]} << 24;
        }
        state_[12] = 0;
        state_[13] = 0;
        state_[14] = static_cast<std::uint32_t>(nonce);
        state_[15] = static_cast<std::uint32_t>(nonce >> 32);
    }

    constexpr std::uint32_t next_u32() {
        if (index_ == 16) {
            block_ = chacha_block(state_, Rounds);
            index_ = 0;
            if (++state_[12] == 0) {
                ++state_[13];
            }
        }
        return block_[index_++];
    }

    // The next two words, the first as the low half.
    constexpr std::uint64_t next_u64() {
        const std::uint64_t low = next_u32();
        const std::uint64_t high = next_u32();
        return low | high << 32;
    }

private:
    ChaChaState state_{};
    ChaChaState block_{};
    int index_ = 16;
};

}  // namespace quillmere_core::util
