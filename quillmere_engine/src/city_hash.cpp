// CityHash, by Geoff Pike and Jyrki Alakuijala.
// Copyright (c) 2011 Google, Inc. Distributed under the MIT licence:
//
// Permission is hereby granted, free of charge, to any person obtaining a copy
// of this software and associated documentation files (the "Software"), to deal
// in the Software without restriction, including without limitation the rights
// to use, copy, modify, merge, publish, distribute, sublicense, and/or sell
// copies of the Software, and to permit persons to whom the Software is
// furnished to do so, subject to the following conditions:
//
// The above copyright notice and this permission notice shall be included in
// all copies or substantial portions of the Software.
//
// THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR
// IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY,
// FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE
// AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER
// LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM,
// OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN
// THE SOFTWARE.
//
// Reduced to CityHashCrc256 and CityHashCrc128 (with the CityHash128 it uses
// for short inputs) and written as C++.

#include "city_hash.hpp"

#include <cstring>

#ifdef __SSE4_2__
#include <nmmintrin.h>
#endif

namespace quillmere_engine::city_hash {

namespace {

using u64 = std::uint64_t;

struct Pair {
    u64 first;
    u64 second;
};

constexpr u64 K0 = 0xc3a5c85c97cb3127ULL;
constexpr u64 K1 = 0xb492b66fbe98f273ULL;
constexpr u64 K2 = 0x9ae16a3b2f90404fULL;
constexpr u64 K3 = 0xc949d7c7509e6557ULL;

u64 fetch64(const unsigned char* p) {
    u64 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::uint32_t fetch32(const unsigned char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

u64 rotate(u64 v, int shift) { return shift == 0 ? v : ((v >> shift) | (v << (64 - shift))); }
u64 shift_mix(u64 v) { return v ^ (v >> 47); }

u64 hash_len16(u64 low, u64 high) {
    constexpr u64 MUL = 0x9ddfea08eb382d69ULL;
    u64 a = (low ^ high) * MUL;
    a ^= a >> 47;
    u64 b = (high ^ a) * MUL;
    b ^= b >> 47;
    return b * MUL;
}

u64 hash_len0to16(const unsigned char* s, std::size_t len) {
    if (len > 8) {
        const u64 a = fetch64(s);
        const u64 b = fetch64(s + len - 8);
        return hash_len16(a, rotate(b + len, static_cast<int>(len))) ^ b;
    }
    if (len >= 4) {
        const u64 a = fetch32(s);
        return hash_len16(len + (a << 3), fetch32(s + len - 4));
    }
    if (len > 0) {
        const std::uint32_t y = std::uint32_t{s[0]} + (std::uint32_t{s[len >> 1]} << 8);
        const std::uint32_t z = static_cast<std::uint32_t>(len) + (std::uint32_t{s[len - 1]} << 2);
        return shift_mix(y * K2 ^ z * K3) * K2;
    }
    return K2;
}

Pair weak_hash_len32_with_seeds(const unsigned char* s, u64 a, u64 b) {
    const u64 w = fetch64(s), x = fetch64(s + 8), y = fetch64(s + 16), z = fetch64(s + 24);
    a += w;
    b = rotate(b + a + z, 21);
    const u64 c = a;
    a += x;
    a += y;
    b += rotate(a, 44);
    return {a + z, b + c};
}

Pair city_murmur(const unsigned char* s, std::size_t len, Pair seed) {
    u64 a = seed.first, b = seed.second, c = 0, d = 0;
    if (len <= 16) {
        a = shift_mix(a * K1) * K1;
        c = b * K1 + hash_len0to16(s, len);
        d = shift_mix(a + (len >= 8 ? fetch64(s) : c));
    } else {
        c = hash_len16(fetch64(s + len - 8) + K1, a);
        d = hash_len16(b + len, c + fetch64(s + len - 16));
        a += d;
        std::ptrdiff_t l = static_cast<std::ptrdiff_t>(len) - 16;
        do {
            a ^= shift_mix(fetch64(s) * K1) * K1;
            a *= K1;
            b ^= a;
            c ^= shift_mix(fetch64(s + 8) * K1) * K1;
            c *= K1;
            d ^= c;
            s += 16;
            l -= 16;
        } while (l > 0);
    }
    a = hash_len16(a, c);
    b = hash_len16(d, b);
    return {a ^ b, hash_len16(b, a)};
}

Pair city_hash128_with_seed(const unsigned char* s, std::size_t len, Pair seed) {
    if (len < 128) return city_murmur(s, len, seed);

    Pair v, w;
    u64 x = seed.first, y = seed.second, z = len * K1;
    v.first = rotate(y ^ K1, 49) * K1 + fetch64(s);
    v.second = rotate(v.first, 42) * K1 + fetch64(s + 8);
    w.first = rotate(y + z, 35) * K1 + x;
    w.second = rotate(x + fetch64(s + 88), 53) * K1;

    const auto round = [&] {
        x = rotate(x + y + v.first + fetch64(s + 8), 37) * K1;
        y = rotate(y + v.second + fetch64(s + 48), 42) * K1;
        x ^= w.second;
        y += v.first + fetch64(s + 40);
        z = rotate(z + w.first, 33) * K1;
        v = weak_hash_len32_with_seeds(s, v.second * K1, x + w.first);
        w = weak_hash_len32_with_seeds(s + 32, z + w.second, y + fetch64(s + 16));
        std::swap(z, x);
        s += 64;
    };
    do {
        round();
        round();
        len -= 128;
    } while (len >= 128);
    x += rotate(v.first + z, 49) * K0;
    z += rotate(w.first, 37) * K0;
    for (std::size_t done = 0; done < len;) {
        done += 32;
        y = rotate(x + y, 42) * K0 + v.second;
        w.first += fetch64(s + len - done + 16);
        x = x * K0 + w.first;
        z += w.second + fetch64(s + len - done);
        w.second += v.first;
        v = weak_hash_len32_with_seeds(s + len - done, v.first + z, v.second);
    }
    x = hash_len16(x, v.first);
    y = hash_len16(y + z, w.first);
    return {hash_len16(x + v.second, w.second) + y, hash_len16(x + w.second, y + v.second)};
}

Pair city_hash128(const unsigned char* s, std::size_t len) {
    if (len >= 16) return city_hash128_with_seed(s + 16, len - 16, {fetch64(s) ^ K3, fetch64(s + 8)});
    if (len >= 8) return city_hash128_with_seed(nullptr, 0, {fetch64(s) ^ (len * K0), fetch64(s + len - 8) ^ K1});
    return city_hash128_with_seed(s, len, {K0, K1});
}

// CRC-32C of the eight bytes of v (little-endian) continuing from crc, without
// the usual inversions: what the SSE 4.2 instruction computes.
#ifdef __SSE4_2__
u64 crc32c(u64 crc, u64 v) { return _mm_crc32_u64(crc, v); }
#else
constexpr auto CRC32C_TABLE = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ ((c & 1) ? 0x82F63B78u : 0u);
        table[i] = c;
    }
    return table;
}();
u64 crc32c(u64 crc, u64 v) {
    auto c = static_cast<std::uint32_t>(crc);
    for (int i = 0; i < 8; ++i) c = (c >> 8) ^ CRC32C_TABLE[(c ^ (v >> (8 * i))) & 0xFF];
    return c;
}
#endif

// Requires len >= 240.
std::array<u64, 4> crc256_long(const unsigned char* s, std::size_t len, std::uint32_t seed) {
    std::array<u64, 4> result{};
    u64 a = fetch64(s + 56) + K0;
    u64 b = fetch64(s + 96) + K0;
    u64 c = result[0] = hash_len16(b, len);
    u64 d = result[1] = fetch64(s + 120) * K0 + len;
    u64 e = fetch64(s + 184) + seed;
    u64 f = seed, g = 0, h = 0, i = 0, j = 0;
    u64 t = c + d;

    const auto chunk = [&](u64 multiplier, int z) {
        const u64 old_a = a;
        a = rotate(b, 41 ^ z) * multiplier + fetch64(s);
        b = rotate(c, 27 ^ z) * multiplier + fetch64(s + 8);
        c = rotate(d, 41 ^ z) * multiplier + fetch64(s + 16);
        d = rotate(e, 33 ^ z) * multiplier + fetch64(s + 24);
        e = rotate(t, 25 ^ z) * multiplier + fetch64(s + 32);
        t = old_a;
        f = crc32c(f, a);
        g = crc32c(g, b);
        h = crc32c(h, c);
        i = crc32c(i, d);
        j = crc32c(j, e);
        s += 40;
    };

    // 240 bytes per iteration.
    std::size_t iterations = len / 240;
    len -= iterations * 240;
    do {
        for (int k = 0; k < 3; ++k) {
            chunk(1, 1);
            chunk(K0, 0);
        }
    } while (--iterations > 0);
    while (len >= 40) {
        chunk(K0, 0);
        len -= 40;
    }
    if (len > 0) {
        s = s + len - 40;
        chunk(K0, 0);
    }
    j += i << 32;
    a = hash_len16(a, j);
    h += g << 32;
    b += h;
    c = hash_len16(c, f) + i;
    d = hash_len16(d, e + result[0]);
    j += e;
    i += hash_len16(h, t);
    e = hash_len16(a, d) + j;
    f = hash_len16(b, c) + a;
    g = hash_len16(j, i) + c;
    result[0] = e + f + g + h;
    a = shift_mix((a + g) * K0) * K0 + b;
    result[1] += a + result[0];
    a = shift_mix(a * K0) * K0 + c;
    result[2] = a + result[1];
    a = shift_mix((a + e) * K0) * K0;
    result[3] = a + result[2];
    return result;
}

}  // namespace

std::array<std::uint64_t, 4> crc256(const unsigned char* data, std::size_t length) {
    if (length >= 240) return crc256_long(data, length, 0);
    unsigned char padded[240] = {};
    if (length > 0) std::memcpy(padded, data, length);
    return crc256_long(padded, 240, ~static_cast<std::uint32_t>(length));
}

std::array<std::uint64_t, 2> crc128(const unsigned char* data, std::size_t length) {
    if (length <= 900) {
        const Pair p = city_hash128(data, length);
        return {p.first, p.second};
    }
    const auto full = crc256(data, length);
    return {full[2], full[3]};
}

}  // namespace quillmere_engine::city_hash
