#pragma once

// The network of the learned evaluation and its file. The layout (see
// docs/network-format.md): 768 inputs per perspective, one for each colour,
// piece type and square, into a hidden layer of `hidden` values per
// perspective (the feature transformer, shared by both perspectives), an
// activation, and one output from both halves, side to move first, with a
// set of output weights per output bucket. Every number is an integer, as
// the file stores it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace quillmere_engine::nnue {

// The format's fixed numbers.
inline constexpr std::string_view FORMAT_TAG = "QUILLNET";
inline constexpr std::uint32_t FORMAT_VERSION = 1;
inline constexpr std::size_t HEADER_BYTES = 48;
inline constexpr std::uint32_t INPUTS = 768;
inline constexpr std::uint32_t MIN_HIDDEN = 16;
inline constexpr std::uint32_t MAX_HIDDEN = 2048;
// The hidden size is a multiple of this, the lanes of one SIMD register.
inline constexpr std::uint32_t HIDDEN_STEP = 16;
inline constexpr std::uint32_t MAX_BUCKETS = 8;
// The transformer's and the output layer's quantisation, and the
// centipawns of one unit of the raw output.
inline constexpr std::int32_t QA = 255;
inline constexpr std::int32_t QB = 64;
inline constexpr std::int32_t SCALE = 400;

enum class Activation : std::uint32_t { ClippedRelu = 0, SquaredClippedRelu = 1 };

// The largest file the format allows (the largest hidden layer, the most
// buckets).
[[nodiscard]] constexpr std::size_t file_size(std::uint32_t hidden, std::uint32_t buckets) {
    return HEADER_BYTES + 2 * (std::size_t{INPUTS} * hidden + hidden + 2 * std::size_t{buckets} * hidden) +
           4 * std::size_t{buckets};
}
inline constexpr std::size_t MAX_FILE_BYTES = file_size(MAX_HIDDEN, MAX_BUCKETS);

// 64-bit FNV-1a, the file's checksum of its body.
[[nodiscard]] constexpr std::uint64_t fnv1a(std::span<const unsigned char> bytes) {
    std::uint64_t hash = 0xcbf29ce484222325;
    for (const unsigned char byte : bytes) {
        hash = (hash ^ byte) * 0x100000001b3;
    }
    return hash;
}

// Storage for the arrays, aligned for the widest loads.
struct AlignedFree {
    void operator()(void* p) const;
};
template <typename T>
using AlignedArray = std::unique_ptr<T[], AlignedFree>;
inline constexpr std::size_t ARRAY_ALIGNMENT = 64;
template <typename T>
[[nodiscard]] AlignedArray<T> make_aligned_array(std::size_t count);

class Network {
public:
    // Reads a network from the bytes of a file, checking all of it; the
    // error is the end of a sentence about the file ("has a bad checksum").
    [[nodiscard]] static quillmere_core::util::Result<Network, std::string> parse(
        std::span<const unsigned char> bytes);

    // The network built into the engine.
    [[nodiscard]] static const Network& embedded();

    [[nodiscard]] std::uint32_t hidden() const { return hidden_; }
    [[nodiscard]] Activation activation() const { return activation_; }
    [[nodiscard]] std::uint32_t buckets() const { return buckets_; }
    [[nodiscard]] std::uint64_t checksum() const { return checksum_; }

    // The row of a feature: `hidden` values.
    [[nodiscard]] const std::int16_t* feature_row(std::uint32_t feature) const {
        return ft_weights_.get() + std::size_t{feature} * hidden_;
    }
    [[nodiscard]] const std::int16_t* ft_bias() const { return ft_bias_.get(); }
    // The output weights of a bucket: `hidden` for the side to move's half,
    // then `hidden` for the other side's.
    [[nodiscard]] const std::int16_t* out_weights(std::uint32_t bucket) const {
        return out_weights_.get() + std::size_t{bucket} * 2 * hidden_;
    }
    [[nodiscard]] std::int32_t out_bias(std::uint32_t bucket) const { return out_bias_[bucket]; }

    // The output bucket of a position of that many pieces (kings included).
    [[nodiscard]] std::uint32_t bucket_of(std::uint32_t pieces) const {
        const std::uint32_t bucket = pieces < 2 ? 0 : (pieces - 2) * buckets_ / 32;
        return bucket < buckets_ ? bucket : buckets_ - 1;
    }

    // A one-line description: "hidden 256, SCReLU, 1 output bucket".
    [[nodiscard]] std::string description() const;

private:
    Network() = default;

    std::uint32_t hidden_ = 0;
    Activation activation_ = Activation::SquaredClippedRelu;
    std::uint32_t buckets_ = 0;
    std::uint64_t checksum_ = 0;
    AlignedArray<std::int16_t> ft_weights_;
    AlignedArray<std::int16_t> ft_bias_;
    AlignedArray<std::int16_t> out_weights_;
    AlignedArray<std::int32_t> out_bias_;
};

// Reads and checks the network file at `path`; the error is a sentence
// about it ("Network /x not loaded: it has a bad checksum").
[[nodiscard]] quillmere_core::util::Result<Network, std::string> read_network_file(const std::string& path);

}  // namespace quillmere_engine::nnue
