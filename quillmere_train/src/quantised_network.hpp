#pragma once

// The engine's network file read back and evaluated with the engine's
// integer arithmetic (docs/network-format.md), for checking an exported
// network against the float one it came from.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "network.hpp"

namespace quillmere_train {

class QuantisedNetwork {
public:
    // The network of a file's bytes; none, with the reason, when the bytes
    // are not a valid network file.
    [[nodiscard]] static std::optional<QuantisedNetwork> parse(const std::vector<std::uint8_t>& bytes,
                                                               std::string& error);

    [[nodiscard]] const NetworkShape& shape() const { return shape_; }
    // Centipawns, side to move's view.
    [[nodiscard]] std::int32_t evaluate(const Features& features) const;

private:
    NetworkShape shape_;
    std::vector<std::int16_t> ft_weights_;
    std::vector<std::int16_t> ft_bias_;
    std::vector<std::int16_t> out_weights_;
    std::vector<std::int32_t> out_bias_;
};

}  // namespace quillmere_train
