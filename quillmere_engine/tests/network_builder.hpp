#pragma once

// Network files made in the tests: a layout, its arrays, and the bytes of
// the file as the format has them (header, little-endian arrays, checksum).

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "nnue/network.hpp"
#include "test_positions.hpp"

namespace quillmere_engine_test {

struct NetworkBuilder {
    std::uint32_t hidden = 32;
    std::uint32_t activation = 1;
    std::uint32_t buckets = 1;
    std::vector<std::int16_t> ft_weights;   // 768 x hidden
    std::vector<std::int16_t> ft_bias;      // hidden
    std::vector<std::int16_t> out_weights;  // buckets x 2 hidden
    std::vector<std::int32_t> out_bias;     // buckets

    NetworkBuilder(std::uint32_t hidden_size, std::uint32_t activation_code, std::uint32_t bucket_count)
        : hidden(hidden_size), activation(activation_code), buckets(bucket_count),
          ft_weights(std::size_t{768} * hidden_size), ft_bias(hidden_size),
          out_weights(std::size_t{2} * hidden_size * bucket_count), out_bias(bucket_count) {}

    // Weights drawn within the ranges a trainer keeps them to, small enough
    // that the accumulators of real positions spread across the activation's
    // range and beyond it on both sides.
    static NetworkBuilder random(std::uint64_t seed, std::uint32_t hidden, std::uint32_t activation,
                                 std::uint32_t buckets) {
        NetworkBuilder net(hidden, activation, buckets);
        quillmere_test::TestRng rng(seed);
        const auto uniform = [&](int low, int high) {
            return static_cast<int>(rng.below(static_cast<std::uint32_t>(high - low + 1))) + low;
        };
        for (auto& w : net.ft_weights) w = static_cast<std::int16_t>(uniform(-60, 60));
        for (auto& b : net.ft_bias) b = static_cast<std::int16_t>(uniform(-100, 200));
        for (auto& w : net.out_weights) w = static_cast<std::int16_t>(uniform(-127, 127));
        for (auto& b : net.out_bias) b = uniform(-20000, 20000);
        return net;
    }

    // The file: header (with the checksum of the body), then the body.
    [[nodiscard]] std::vector<unsigned char> bytes() const {
        std::vector<unsigned char> body;
        const auto put = [&](std::uint64_t value, unsigned size) {
            for (unsigned b = 0; b < size; ++b) body.push_back(static_cast<unsigned char>(value >> (8 * b)));
        };
        for (const auto w : ft_weights) put(static_cast<std::uint16_t>(w), 2);
        for (const auto b : ft_bias) put(static_cast<std::uint16_t>(b), 2);
        for (const auto w : out_weights) put(static_cast<std::uint16_t>(w), 2);
        for (const auto b : out_bias) put(static_cast<std::uint32_t>(b), 4);
        std::vector<unsigned char> file(quillmere_engine::nnue::FORMAT_TAG.begin(),
                                        quillmere_engine::nnue::FORMAT_TAG.end());
        const auto put_header = [&](std::uint64_t value, unsigned size) {
            for (unsigned b = 0; b < size; ++b) file.push_back(static_cast<unsigned char>(value >> (8 * b)));
        };
        for (const std::uint32_t field : {1u, 768u, hidden, activation, buckets, 255u, 64u, 400u}) {
            put_header(field, 4);
        }
        put_header(quillmere_engine::nnue::fnv1a(body), 8);
        file.insert(file.end(), body.begin(), body.end());
        return file;
    }

    [[nodiscard]] quillmere_engine::nnue::Network network() const {
        auto parsed = quillmere_engine::nnue::Network::parse(bytes());
        if (!parsed) throw std::runtime_error("test network does not parse: " + parsed.error());
        return std::move(parsed).value();
    }
};

// The material network of tools/make_material_network.py (see there): its
// score is exactly pawn 100, knight 300, bishop 300, rook 500, queen 900.
inline NetworkBuilder material_network(std::uint32_t hidden = 256) {
    constexpr int B0 = 102, K = 5, W = 85;
    constexpr int VALUES[5] = {100, 300, 300, 500, 900};
    NetworkBuilder net(hidden, 1, 1);
    std::uint32_t neuron = 0;
    for (int type = 0; type < 5; ++type) {
        for (int pair = 0; pair < 3 * VALUES[type] / 100; ++pair) {
            const std::uint32_t a = neuron++, b = neuron++;
            net.ft_bias[a] = net.ft_bias[b] = B0;
            for (int square = 0; square < 64; ++square) {
                const std::size_t own = 64 * type + square, other = 384 + own;
                net.ft_weights[own * hidden + a] = K;
                net.ft_weights[own * hidden + b] = -K;
                net.ft_weights[other * hidden + a] = -K;
                net.ft_weights[other * hidden + b] = K;
            }
            net.out_weights[a] = W;
            net.out_weights[b] = -W;
            net.out_weights[hidden + a] = -W;
            net.out_weights[hidden + b] = W;
        }
    }
    return net;
}

inline void write_file(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace quillmere_engine_test
