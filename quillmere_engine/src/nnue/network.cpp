/*
 * Turns the bytes of a network file into a Network, and reads such a file from disk. Parse checks
 * the header, then the exact size, then the checksum, and only then allocates and copies the
 * arrays, so a refused input never yields a partly filled network. Its errors are phrases that
 * begin with a verb, such as "has" or "is", because callers put the network's name in front; new
 * messages must keep that form.
 */
#include "nnue/network.hpp"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <type_traits>
#include <vector>

#include "util/fatal.hpp"

namespace quillmere_engine::nnue {

namespace {

using quillmere_core::util::Result;

// Little-endian reads at an offset known to lie inside the bytes.
std::uint32_t read_u32(std::span<const unsigned char> bytes, std::size_t at) {
    // Built byte by byte, so neither the host's byte order nor the alignment of the offset
    // matters. Bytes 1, 2, 0, 0 give 1 + 2 * 256 = 513.
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
           std::uint32_t{bytes[at + 3]} << 24;
}
std::uint64_t read_u64(std::span<const unsigned char> bytes, std::size_t at) {
    return std::uint64_t{read_u32(bytes, at)} | std::uint64_t{read_u32(bytes, at + 4)} << 32;
}

// Reads `count` little-endian values of type T from `at` on into `out` and
// moves `at` past them.
template <typename T>
void read_array(std::span<const unsigned char> bytes, std::size_t& at, T* out, std::size_t count) {
    using Unsigned = std::make_unsigned_t<T>;
    // Values are assembled unsigned and converted at the end, which restores the sign: bytes FE FF
    // become 0xFFFE, or -2 as a 16-bit value. There is no bounds check here; parse has compared
    // the total size first.
    for (std::size_t i = 0; i < count; ++i) {
        Unsigned value = 0;
        for (std::size_t b = 0; b < sizeof(T); ++b) {
            value = static_cast<Unsigned>(value | Unsigned{bytes[at + b]} << (8 * b));
        }
        out[i] = static_cast<T>(value);
        at += sizeof(T);
    }
}

// The header's field at `at` must hold `expected`.
std::optional<std::string> expect_field(std::span<const unsigned char> bytes, std::size_t at, const char* name,
                                        std::uint32_t expected) {
    // An empty result means that the field matches; otherwise it holds the error phrase.
    const std::uint32_t value = read_u32(bytes, at);
    if (value == expected) {
        return std::nullopt;
    }
    return "has " + std::string(name) + " " + std::to_string(value) + ", not " + std::to_string(expected);
}

}  // namespace

// Memory from the aligned operator new[] must go back through the delete with the same alignment.
// No destructors run, so the element type must be trivial.
void AlignedFree::operator()(void* p) const { ::operator delete[](p, std::align_val_t(ARRAY_ALIGNMENT)); }

template <typename T>
AlignedArray<T> make_aligned_array(std::size_t count) {
    // The values start uninitialised, so the caller must write them before reading any.
    void* memory = ::operator new[](count * sizeof(T), std::align_val_t(ARRAY_ALIGNMENT));
    return AlignedArray<T>(static_cast<T*>(memory));
}
// The template's body is visible only in this file, so a further element type needs its own line
// here to link.
template AlignedArray<std::int16_t> make_aligned_array<std::int16_t>(std::size_t);
template AlignedArray<std::int32_t> make_aligned_array<std::int32_t>(std::size_t);

Result<Network, std::string> Network::parse(std::span<const unsigned char> bytes) {
    // Comes first because the checks below read fixed offsets, the last of them ending at byte 47.
    if (bytes.size() < HEADER_BYTES) {
        return "has " + std::to_string(bytes.size()) + " bytes, fewer than its header's " +
               std::to_string(HEADER_BYTES);
    }
    if (std::memcmp(bytes.data(), FORMAT_TAG.data(), FORMAT_TAG.size()) != 0) {
        return std::string("is not a network file: it does not start with ") + std::string(FORMAT_TAG);
    }
    if (auto error = expect_field(bytes, 8, "version", FORMAT_VERSION)) return *error;
    if (auto error = expect_field(bytes, 12, "inputs", INPUTS)) return *error;
    const std::uint32_t hidden = read_u32(bytes, 16);
    // The limits also keep the size computed below within reason. The SIMD loops have no tail, so
    // HIDDEN_STEP must stay a multiple of their 16 lanes.
    if (hidden < MIN_HIDDEN || hidden > MAX_HIDDEN || hidden % HIDDEN_STEP != 0) {
        return "has a hidden layer of " + std::to_string(hidden) + ", not a multiple of " +
               std::to_string(HIDDEN_STEP) + " from " + std::to_string(MIN_HIDDEN) + " to " +
               std::to_string(MAX_HIDDEN);
    }
    const std::uint32_t activation = read_u32(bytes, 20);
    // Checked before the cast to the enum further down, so that no undeclared value gets in.
    if (activation > static_cast<std::uint32_t>(Activation::SquaredClippedRelu)) {
        return "has activation " + std::to_string(activation) + ", not 0 (clipped ReLU) or 1 (SCReLU)";
    }
    const std::uint32_t buckets = read_u32(bytes, 24);
    if (buckets < 1 || buckets > MAX_BUCKETS) {
        return "has " + std::to_string(buckets) + " output buckets, not 1 to " + std::to_string(MAX_BUCKETS);
    }
    // The output layer uses QA, QB and SCALE as compile-time constants, so a file made with others
    // would load but give wrong scores.
    if (auto error = expect_field(bytes, 28, "QA", QA)) return *error;
    if (auto error = expect_field(bytes, 32, "QB", QB)) return *error;
    if (auto error = expect_field(bytes, 36, "scale", SCALE)) return *error;
    const std::size_t expected_size = file_size(hidden, buckets);
    if (bytes.size() != expected_size) {
        return "has " + std::to_string(bytes.size()) + " bytes, not the " + std::to_string(expected_size) +
               " its header gives: " + (bytes.size() < expected_size ? "it is cut short" : "it has bytes to spare");
    }
    const std::uint64_t checksum = read_u64(bytes, 40);
    // Covers only what follows the header, as the checksum itself is stored in the header.
    if (fnv1a(bytes.subspan(HEADER_BYTES)) != checksum) {
        return std::string("is damaged: its checksum does not match its contents");
    }

    Network network;
    network.hidden_ = hidden;
    network.activation_ = static_cast<Activation>(activation);
    network.buckets_ = buckets;
    network.checksum_ = checksum;
    network.ft_weights_ = make_aligned_array<std::int16_t>(std::size_t{INPUTS} * hidden);
    network.ft_bias_ = make_aligned_array<std::int16_t>(hidden);
    network.out_weights_ = make_aligned_array<std::int16_t>(std::size_t{buckets} * 2 * hidden);
    network.out_bias_ = make_aligned_array<std::int32_t>(buckets);
    std::size_t at = HEADER_BYTES;
    // The order of these four reads is the file's layout, with the offset carried from one to the
    // next. The exact size check above guarantees that they stay inside the bytes.
    read_array(bytes, at, network.ft_weights_.get(), std::size_t{INPUTS} * hidden);
    read_array(bytes, at, network.ft_bias_.get(), hidden);
    // For each bucket, the side to move's weights and then the opponent's, as output_sum expects
    // them.
    read_array(bytes, at, network.out_weights_.get(), std::size_t{buckets} * 2 * hidden);
    read_array(bytes, at, network.out_bias_.get(), buckets);
    return network;
}

std::string Network::description() const {
    return "hidden " + std::to_string(hidden_) + ", " +
           (activation_ == Activation::SquaredClippedRelu ? "SCReLU" : "clipped ReLU") + ", " +
           std::to_string(buckets_) + (buckets_ == 1 ? " output bucket" : " output buckets");
}

Result<Network, std::string> read_network_file(const std::string& path) {
    const auto refused = [&](const std::string& reason) { return "Network " + path + " not loaded: it " + reason; };
    std::error_code error;
    // The overloads with an error code do not throw; a path that cannot be examined counts as
    // false and is reported as not existing.
    if (!std::filesystem::is_regular_file(path, error)) {
        return refused(std::filesystem::exists(path, error) ? "is not a file" : "does not exist");
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return refused("cannot be opened for reading");
    }
    // At most one byte more than the largest network, so that a huge file
    // is refused without reading it all.
    std::vector<unsigned char> bytes(MAX_FILE_BYTES + 1);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file shorter than the buffer sets the end and fail bits, which is the normal case here, so
    // only the bad bit counts as an error.
    if (file.bad()) {
        return refused("cannot be read");
    }
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    // The spare byte tells a file of exactly the largest size, which passes, from a longer one.
    if (bytes.size() > MAX_FILE_BYTES) {
        return refused("is larger than any network file (" + std::to_string(MAX_FILE_BYTES) + " bytes)");
    }
    auto network = Network::parse(bytes);
    if (!network) {
        return refused(network.error());
    }
    return std::move(network).value();
}

}  // namespace quillmere_engine::nnue
