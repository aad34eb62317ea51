/*
 * Holds the trainable network: its parameters, the forward pass, the export for the engine and the
 * trainer's own checkpoints. The float parameters lie in one flat vector, and a second vector
 * keeps them rounded to the steps of the exported integers. output() uses the rounded copy, so
 * whoever changes the parameters has to call sync(), or clip(), which ends with it. Exported files
 * hold quantised integers behind a checksum, while save() and load() keep the full floats.
 */
#include "network.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

namespace quillmere_train {

namespace {

// Differs from the tag export_bytes() writes, so load() refuses an exported network.
constexpr char CHECKPOINT_TAG[8] = {'Q', 'T', 'R', 'A', 'I', 'N', 'F', '1'};

// Shifting puts the low byte first whatever the machine's own order: 0x01020304 is written as 04
// 03 02 01.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (unsigned i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}

void put_u64(std::vector<std::uint8_t>& out, std::uint64_t v) {
    for (unsigned i = 0; i < 8; ++i) {
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}

// v has to fit 16 bits already, which quantise() sees to with its limit. Negative values go out in
// two's complement, -2 as FE FF.
void put_i16(std::vector<std::uint8_t>& out, std::int32_t v) {
    const auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
    out.push_back(static_cast<std::uint8_t>(u));
    out.push_back(static_cast<std::uint8_t>(u >> 8));
}

// Rounds to the nearest step, halves away from zero, then clamps evenly on both sides. With a
// scale of 64, 0.3 is 19.2 steps and becomes 19.
std::int32_t quantise(float x, float scale, std::int32_t limit) {
    const auto q = static_cast<std::int32_t>(std::lround(static_cast<double>(x) * scale));
    return std::clamp(q, -limit, limit);
}

}  // namespace

// The 64-bit FNV-1a hash: xor first, then multiply. It depends on the order of the bytes, and
// empty input gives the start value.
std::uint64_t fnv1a(const std::uint8_t* data, std::size_t size) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (std::size_t i = 0; i < size; ++i) {
        h ^= data[i];
        h *= 0x100000001b3ULL;
    }
    return h;
}

// Describes each piece twice, once from the mover's view and once from the opponent's, so the same
// weights serve both colours.
Features features_of(const TrainingRecord& record, std::uint32_t buckets) {
    Features f;
    const unsigned us = record.black_to_move() ? 1 : 0;
    unsigned n = 0;
    // Clearing the lowest set bit walks the squares upwards, and n counts along because the piece
    // codes are looked up by that running number. After the loop n is the number of pieces, which
    // picks the output bucket.
    for (std::uint64_t rest = record.occupied; rest != 0; rest &= rest - 1, ++n) {
        const auto square = static_cast<unsigned>(std::countr_zero(rest));
        const unsigned code = record.code(n);
        const unsigned colour = colour_of_code(code);
        const unsigned type = type_of_code(code);
        f.us.push(feature_index(us, colour, type, square));
        f.them.push(feature_index(us ^ 1, colour, type, square));
    }
    f.bucket = output_bucket(n, buckets);
    return f;
}

// The layout is: one row of hidden weights per input, the hidden biases, 2 * hidden output weights
// per bucket, then one bias per bucket. rounded_ holds zeros until the first sync().
Network::Network(NetworkShape shape)
    : shape_(shape), params_(std::size_t{INPUTS} * shape.hidden + shape.hidden +
                             std::size_t{2} * shape.hidden * shape.buckets + shape.buckets),
      rounded_(params_.size()) {}

// The step follows from where the index lies in the layout. An output bias is added to products of
// a QA-scaled activation and a QB-scaled weight, so its step is the product of both.
float Network::round_at(std::size_t index, float x) const {
    const double step = index < out_weights_offset() ? QA : index < out_bias_offset() ? QB : double{QA} * QB;
    return static_cast<float>(static_cast<double>(std::lround(static_cast<double>(x) * step)) / step);
}

void Network::sync() {
    for (std::size_t i = 0; i < params_.size(); ++i) {
        rounded_[i] = round_at(i, params_[i]);
    }
}

void Network::randomise(std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    // About 30 rows sum into an accumulator: their spread keeps it near the
    // activation's range.
    std::normal_distribution<float> ft(0.0f, 0.1f);
    // The spread shrinks as more terms are summed: with 32 hidden units, 64 terms give 1 / 8 =
    // 0.125.
    std::normal_distribution<float> out(0.0f, 1.0f / std::sqrt(static_cast<float>(2 * shape_.hidden)));
    for (std::size_t i = 0; i < ft_bias_offset(); ++i) {
        params_[i] = ft(rng);
    }
    for (std::size_t i = ft_bias_offset(); i < out_weights_offset(); ++i) {
        params_[i] = 0.0f;
    }
    for (std::size_t i = out_weights_offset(); i < out_bias_offset(); ++i) {
        params_[i] = out(rng);
    }
    for (std::size_t i = out_bias_offset(); i < params_.size(); ++i) {
        params_[i] = 0.0f;
    }
    clip();
}

float Network::output(const Features& features) const { return output_with(rounded_, features); }

// Takes the values as an argument, so the same pass can run on any vector with this layout.
float Network::output_with(const std::vector<float>& values, const Features& features) const {
    const std::uint32_t h = shape_.hidden;
    // The first half is the mover's accumulator and the second the opponent's; both start from the
    // same biases. Swapping them would hand the output weights the wrong side.
    std::vector<float> acc(2 * std::size_t{h});
    const float* bias = &values[ft_bias_offset()];
    std::copy(bias, bias + h, acc.begin());
    std::copy(bias, bias + h, acc.begin() + h);
    for (const std::uint16_t f : features.us) {
        const float* row = &values[std::size_t{f} * h];
        for (std::uint32_t i = 0; i < h; ++i) {
            acc[i] += row[i];
        }
    }
    for (const std::uint16_t f : features.them) {
        const float* row = &values[std::size_t{f} * h];
        for (std::uint32_t i = 0; i < h; ++i) {
            acc[h + i] += row[i];
        }
    }
    // Each bucket has its own block of 2 * h weights: with h = 16, bucket 3 starts 96 floats after
    // the first.
    const float* w = &values[out_weights_offset() + std::size_t{2} * h * features.bucket];
    float sum = values[out_bias_offset() + features.bucket];
    for (std::uint32_t i = 0; i < 2 * h; ++i) {
        sum += w[i] * activate(acc[i], shape_.activation);
    }
    return sum;
}

float Network::evaluate(const TrainingRecord& record) const {
    // The features must be made with this network's own bucket count, as the bucket indexes the
    // output weights directly.
    return output(features_of(record, shape_.buckets)) * static_cast<float>(SCALE);
}

// Output biases are left unclipped. The closing sync() lets output() see the clipped values.
void Network::clip() {
    for (std::size_t i = 0; i < out_weights_offset(); ++i) {
        params_[i] = std::clamp(params_[i], -TRANSFORMER_CLIP, TRANSFORMER_CLIP);
    }
    for (std::size_t i = out_weights_offset(); i < out_bias_offset(); ++i) {
        params_[i] = std::clamp(params_[i], -OUTPUT_CLIP, OUTPUT_CLIP);
    }
    sync();
}

std::vector<std::uint8_t> Network::export_bytes() const {
    std::vector<std::uint8_t> body;
    body.reserve(2 * out_bias_offset() + 4 * shape_.buckets);
    // The body is built before the header, because the header carries its checksum.
    for (std::size_t i = 0; i < out_weights_offset(); ++i) {
        put_i16(body, quantise(params_[i], QA, 32767));
    }
    for (std::size_t i = out_weights_offset(); i < out_bias_offset(); ++i) {
        put_i16(body, quantise(params_[i], QB, 32767));
    }
    for (std::size_t i = out_bias_offset(); i < params_.size(); ++i) {
        // Biases carry the product of both scales and so take 32 bits; the limit stays below the
        // int32 maximum of 2147483647.
        put_u32(body, static_cast<std::uint32_t>(quantise(params_[i], static_cast<float>(QA * QB), 2'000'000'000)));
    }
    std::vector<std::uint8_t> file;
    // The 48 bytes are the 8-byte tag, eight u32 fields and the 8-byte checksum.
    file.reserve(48 + body.size());
    for (const char c : {'Q', 'U', 'I', 'L', 'L', 'N', 'E', 'T'}) {
        file.push_back(static_cast<std::uint8_t>(c));
    }
    put_u32(file, 1);
    put_u32(file, INPUTS);
    put_u32(file, shape_.hidden);
    put_u32(file, static_cast<std::uint32_t>(shape_.activation));
    put_u32(file, shape_.buckets);
    put_u32(file, QA);
    put_u32(file, QB);
    put_u32(file, SCALE);
    put_u64(file, fnv1a(body.data(), body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

bool Network::save(const std::filesystem::path& path, std::string& error) const {
    // Written beside the target and renamed at the end, so a failed write leaves an earlier
    // checkpoint under that name as it was.
    const std::filesystem::path temporary = path.string() + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) {
        error = "cannot create " + temporary.string() + ": " + std::strerror(errno);
        return false;
    }
    std::vector<std::uint8_t> header(CHECKPOINT_TAG, CHECKPOINT_TAG + 8);
    put_u32(header, shape_.hidden);
    put_u32(header, shape_.buckets);
    put_u32(header, static_cast<std::uint32_t>(shape_.activation));
    // Fills the header up to the 24 bytes load() reads; its value is not looked at there.
    put_u32(header, 0);
    bool ok = std::fwrite(header.data(), 1, header.size(), file) == header.size() &&
              std::fwrite(params_.data(), sizeof(float), params_.size(), file) == params_.size();
    // fclose stands first so that the file is closed even after a failed write. It can fail itself
    // when it flushes the last bytes, which counts as a failed save.
    ok = std::fclose(file) == 0 && ok;
    std::error_code ec;
    if (ok) {
        std::filesystem::rename(temporary, path, ec);
    }
    if (!ok || ec) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

std::optional<Network> Network::load(const std::filesystem::path& path, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = "cannot open " + path.string() + ": " + std::strerror(errno);
        return std::nullopt;
    }
    std::array<std::uint8_t, 24> header{};
    std::optional<Network> network;
    if (std::fread(header.data(), 1, header.size(), file) == header.size() &&
        std::memcmp(header.data(), CHECKPOINT_TAG, 8) == 0) {
        const auto u32 = [&](unsigned at) {
            return std::uint32_t{header[at]} | std::uint32_t{header[at + 1]} << 8 |
                   std::uint32_t{header[at + 2]} << 16 | std::uint32_t{header[at + 3]} << 24;
        };
        NetworkShape shape{u32(8), u32(12), static_cast<Activation>(u32(16))};
        // Checked before the network is built, since these numbers set the size of its vectors. A
        // hidden size of 24 is refused because it is no multiple of 16.
        if (shape.hidden >= 16 && shape.hidden <= 2048 && shape.hidden % 16 == 0 && shape.buckets >= 1 &&
            shape.buckets <= 8 && u32(16) <= 1) {
            network.emplace(shape);
            auto& p = network->parameters();
            // The length must match exactly: a short read or even one byte too many rejects the
            // file.
            if (std::fread(p.data(), sizeof(float), p.size(), file) != p.size() || std::fgetc(file) != EOF) {
                network.reset();
            } else {
                // The parameters were filled in directly, so the rounded copy has to be brought up
                // to date before output() is used.
                network->sync();
            }
        }
    }
    std::fclose(file);
    if (!network) {
        error = path.string() + ": not a trainer checkpoint, or cut short";
    }
    return network;
}

}  // namespace quillmere_train
