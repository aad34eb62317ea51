/*
 * Decodes a network file from memory and evaluates positions with integer arithmetic. parse checks
 * the header, the exact size and the checksum before it copies the weights, so evaluate works on
 * arrays whose lengths match the shape. evaluate sums transformer rows into one accumulator per
 * perspective, applies the activation and the weights of one output bucket, and scales the result
 * to centipawns.
 */
#include "quantised_network.hpp"

#include <algorithm>
#include <cstring>

namespace quillmere_train {

namespace {

// Little-endian read; the caller must have checked that four bytes exist from `at`.
std::uint32_t u32_at(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
           std::uint32_t{b[at + 3]} << 24;
}

}  // namespace

std::optional<QuantisedNetwork> QuantisedNetwork::parse(const std::vector<std::uint8_t>& bytes, std::string& error) {
    constexpr std::size_t HEADER = 48;
    if (bytes.size() < HEADER || std::memcmp(bytes.data(), "QUILLNET", 8) != 0) {
        error = "not a network file (bad tag)";
        return std::nullopt;
    }
    QuantisedNetwork net;
    net.shape_ = {u32_at(bytes, 16), u32_at(bytes, 24), static_cast<Activation>(u32_at(bytes, 20))};
    const std::uint32_t h = net.shape_.hidden;
    const std::uint32_t b = net.shape_.buckets;
    // The activation is tested as the raw number, because the cast above accepts values the enum
    // does not name. These bounds also keep the size sum below small.
    if (u32_at(bytes, 8) != 1 || u32_at(bytes, 12) != INPUTS || h < 16 || h > 2048 || h % 16 != 0 ||
        u32_at(bytes, 20) > 1 || b < 1 || b > 8 || u32_at(bytes, 28) != QA || u32_at(bytes, 32) != QB ||
        u32_at(bytes, 36) != SCALE) {
        error = "unsupported version or sizes";
        return std::nullopt;
    }
    // With h = 256 and b = 1 this is 48 + 2 * (196608 + 256 + 512) + 4 = 394804. Demanding the
    // exact size keeps the reads below within the bytes.
    const std::size_t expected = HEADER + 2 * (std::size_t{INPUTS} * h + h + 2 * std::size_t{b} * h) + 4 * b;
    if (bytes.size() != expected) {
        error = "size " + std::to_string(bytes.size()) + " instead of " + std::to_string(expected);
        return std::nullopt;
    }
    const std::uint64_t checksum = std::uint64_t{u32_at(bytes, 40)} | std::uint64_t{u32_at(bytes, 44)} << 32;
    if (checksum != fnv1a(bytes.data() + HEADER, bytes.size() - HEADER)) {
        error = "checksum mismatch";
        return std::nullopt;
    }
    std::size_t at = HEADER;
    // The calls share the cursor `at`, so their order is the file's layout. Bytes FF FF make
    // 65535, which the cast turns into -1.
    const auto read_i16 = [&](std::vector<std::int16_t>& into, std::size_t n) {
        into.resize(n);
        for (std::size_t i = 0; i < n; ++i, at += 2) {
            into[i] = static_cast<std::int16_t>(bytes[at] | bytes[at + 1] << 8);
        }
    };
    read_i16(net.ft_weights_, std::size_t{INPUTS} * h);
    read_i16(net.ft_bias_, h);
    read_i16(net.out_weights_, 2 * std::size_t{b} * h);
    net.out_bias_.resize(b);
    for (std::size_t i = 0; i < b; ++i, at += 4) {
        net.out_bias_[i] = static_cast<std::int32_t>(u32_at(bytes, at));
    }
    return net;
}

std::int32_t QuantisedNetwork::evaluate(const Features& features) const {
    const std::uint32_t h = shape_.hidden;
    std::vector<std::int16_t> acc(2 * std::size_t{h});
    for (std::uint32_t i = 0; i < h; ++i) {
        acc[i] = acc[h + i] = ft_bias_[i];
    }
    for (const std::uint16_t f : features.us) {
        for (std::uint32_t i = 0; i < h; ++i) {
            // Weights and bias clipped at 1.98 round to at most 505 steps, so 32 rows and a bias
            // reach 16665, inside int16.
            acc[i] = static_cast<std::int16_t>(acc[i] + ft_weights_[std::size_t{f} * h + i]);
        }
    }
    for (const std::uint16_t f : features.them) {
        for (std::uint32_t i = 0; i < h; ++i) {
            acc[h + i] = static_cast<std::int16_t>(acc[h + i] + ft_weights_[std::size_t{f} * h + i]);
        }
    }
    const std::int16_t* w = &out_weights_[2 * std::size_t{h} * features.bucket];
    std::int32_t sum = 0;
    for (std::uint32_t i = 0; i < 2 * h; ++i) {
        const std::int32_t v = std::clamp<std::int32_t>(acc[i], 0, QA);
        // The product must fit int16 before the second factor: 255 * 127 = 32385 does.
        if (shape_.activation == Activation::SquaredClippedRelu) {
            sum += static_cast<std::int16_t>(v * w[i]) * v;
        } else {
            sum += v * w[i];
        }
    }
    const std::int64_t bias = out_bias_[features.bucket];
    // The squared form carries one factor QA too many, and dividing by it brings the sum to the
    // bias's scale. QA is cast to signed because an unsigned divisor would turn a negative sum
    // into a huge positive one.
    const std::int64_t total = shape_.activation == Activation::SquaredClippedRelu ? sum / std::int32_t{QA} + bias
                                                                                     : std::int64_t{sum} + bias;
    // A total of 4080 gives 4080 * 400 / 16320 = 100 centipawns; the division truncates towards
    // zero.
    return static_cast<std::int32_t>(total * SCALE / (std::int64_t{QA} * QB));
}

}  // namespace quillmere_train
