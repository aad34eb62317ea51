#pragma once

// The network the trainer fits, in floating point: 768 inputs per
// perspective, a hidden layer of H shared by both perspectives, an
// activation (clipped ReLU or its square), and per output bucket 2H weights
// and a bias. out = w . (act(us), act(them)) + b; the engine's evaluation is
// out * SCALE centipawns and the win probability sigmoid(out). The export
// writes the engine's network file (docs/network-format.md).

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "training_record.hpp"
#include "util/fixed_list.hpp"

namespace quillmere_train {

enum class Activation : std::uint32_t { ClippedRelu = 0, SquaredClippedRelu = 1 };

inline constexpr std::uint32_t INPUTS = 768;
inline constexpr std::uint32_t QA = 255;
inline constexpr std::uint32_t QB = 64;
inline constexpr std::uint32_t SCALE = 400;
// The largest magnitudes the quantisation allows: 32 transformer rows and
// the bias stay within int16 at QA; an output weight times QA stays within
// int16 at QB.
inline constexpr float TRANSFORMER_CLIP = 1.98f;
inline constexpr float OUTPUT_CLIP = 127.0f / QB;

struct NetworkShape {
    std::uint32_t hidden = 256;
    std::uint32_t buckets = 1;
    Activation activation = Activation::SquaredClippedRelu;

    friend bool operator==(const NetworkShape&, const NetworkShape&) = default;
};

// The active features of a position from each perspective: at most 32 each.
struct Features {
    quillmere_core::util::FixedList<std::uint16_t, 32> us;
    quillmere_core::util::FixedList<std::uint16_t, 32> them;
    std::uint32_t bucket = 0;
};

// The feature of a piece of colour `colour` (0 White, 1 Black), type 0..5 on
// square 0..63 seen from `perspective`.
[[nodiscard]] constexpr std::uint16_t feature_index(unsigned perspective, unsigned colour, unsigned type,
                                                    unsigned square) {
    return static_cast<std::uint16_t>((colour == perspective ? 0 : 384) + 64 * type +
                                      (perspective == 0 ? square : square ^ 56));
}

[[nodiscard]] constexpr std::uint32_t output_bucket(unsigned pieces, std::uint32_t buckets) {
    return pieces < 2 ? 0 : std::min(buckets - 1, (pieces - 2) * buckets / 32);
}

[[nodiscard]] Features features_of(const TrainingRecord& record, std::uint32_t buckets);

class Network {
public:
    explicit Network(NetworkShape shape = {});

    [[nodiscard]] const NetworkShape& shape() const { return shape_; }

    // Small random weights from the seed.
    void randomise(std::uint64_t seed);

    // All parameters in one array: transformer weights [768][H], transformer
    // biases [H], output weights [B][2H], output biases [B]. After changing
    // them, sync() brings their rounded values up to date.
    [[nodiscard]] std::vector<float>& parameters() { return params_; }
    [[nodiscard]] const std::vector<float>& parameters() const { return params_; }
    // The parameters as the network file holds them: each rounded to a
    // whole number of steps of its quantisation (1/QA for the transformer,
    // 1/QB for the output weights, 1/(QA*QB) for the output biases). The
    // network computes with these, so the float model is the integer one
    // up to the rounding of its sums; training steps the parameters above
    // and passes their gradients through the rounding unchanged.
    [[nodiscard]] const std::vector<float>& rounded() const { return rounded_; }
    [[nodiscard]] float round_at(std::size_t index, float x) const;
    void set(std::size_t index, float x) {
        params_[index] = x;
        rounded_[index] = round_at(index, x);
    }
    void sync();
    [[nodiscard]] std::size_t ft_weights_offset() const { return 0; }
    [[nodiscard]] std::size_t ft_bias_offset() const { return std::size_t{INPUTS} * shape_.hidden; }
    [[nodiscard]] std::size_t out_weights_offset() const { return ft_bias_offset() + shape_.hidden; }
    [[nodiscard]] std::size_t out_bias_offset() const {
        return out_weights_offset() + std::size_t{2} * shape_.hidden * shape_.buckets;
    }

    // The raw output (a win-probability logit for the side to move).
    [[nodiscard]] float output(const Features& features) const;
    // The same with the given parameter values (of this network's shape).
    [[nodiscard]] float output_with(const std::vector<float>& values, const Features& features) const;
    // The evaluation in centipawns, side to move's view: output * SCALE.
    [[nodiscard]] float evaluate(const TrainingRecord& record) const;

    // Keeps every parameter in the range its quantisation allows.
    void clip();

    // The engine's network file.
    [[nodiscard]] std::vector<std::uint8_t> export_bytes() const;

    // The trainer's own file: the shape and the float parameters.
    [[nodiscard]] bool save(const std::filesystem::path& path, std::string& error) const;
    [[nodiscard]] static std::optional<Network> load(const std::filesystem::path& path, std::string& error);

private:
    NetworkShape shape_;
    std::vector<float> params_;
    std::vector<float> rounded_;
};

// The activation of a pre-activation and its derivative.
[[nodiscard]] inline float activate(float x, Activation a) {
    const float c = x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
    return a == Activation::SquaredClippedRelu ? c * c : c;
}

// 64-bit FNV-1a of the bytes.
[[nodiscard]] std::uint64_t fnv1a(const std::uint8_t* data, std::size_t size);

}  // namespace quillmere_train
