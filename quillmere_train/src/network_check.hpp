#pragma once

// An exported network checked against the float network it came from: the
// engine's evaluation with the network file (its own reading of the file
// and its integer inference) beside the trainer's float evaluation, over
// held-out positions.

#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "network.hpp"

namespace quillmere_train {

struct CheckReport {
    std::size_t positions = 0;
    double mean_difference = 0.0;  // mean |engine - float|, centipawns
    double largest_difference = 0.0;
    std::string largest_at;  // the FEN of the largest
    // The start position: the engine's and the float evaluation.
    std::int32_t start_engine = 0;
    double start_float = 0.0;
};

// None, with the reason, when the file cannot be read or is no network of
// the checkpoint's shape.
[[nodiscard]] std::optional<CheckReport> check_network(const std::filesystem::path& network_file,
                                                       const Network& original,
                                                       std::span<const TrainingRecord> records, std::string& error);

// The report as lines of text.
[[nodiscard]] std::string describe(const CheckReport& report);

}  // namespace quillmere_train
