/*
 * Measures how far the engine's integer evaluation drifts from the float network by running both
 * over the same records. check_network reads the exported file through the engine's own reader,
 * refuses it if its shape differs from the float network's, then gathers the mean and the largest
 * absolute gap in centipawns. describe turns the finished report into text for the console.
 */
#include "network_check.hpp"

#include <cmath>
#include <cstdio>

#include "nnue/accumulator.hpp"
#include "nnue/network.hpp"

namespace quillmere_train {

std::optional<CheckReport> check_network(const std::filesystem::path& network_file, const Network& original,
                                         std::span<const TrainingRecord> records, std::string& error) {
    auto read = quillmere_engine::nnue::read_network_file(network_file.string());
    if (!read) {
        error = read.error();
        return std::nullopt;
    }
    const quillmere_engine::nnue::Network& engine_network = read.value();
    // The two activation enums are separate types, so they are compared by their numeric values.
    if (engine_network.hidden() != original.shape().hidden || engine_network.buckets() != original.shape().buckets ||
        static_cast<std::uint32_t>(engine_network.activation()) !=
            static_cast<std::uint32_t>(original.shape().activation)) {
        error = network_file.string() + ": not of the checkpoint's shape";
        return std::nullopt;
    }
    CheckReport report;
    double total = 0.0;
    for (const TrainingRecord& record : records) {
        const Board board = record.board();
        const double integer = quillmere_engine::nnue::evaluate_position(engine_network, board);
        // The float side stays unrounded, so a gap of a fraction of a centipawn can come from
        // rounding alone.
        const double difference =
            std::abs(integer - original.output(features_of(record, original.shape().buckets)) * SCALE);
        total += difference;
        // The empty test lets the first record fill largest_at even when its difference is 0.
        if (difference > report.largest_difference || report.largest_at.empty()) {
            report.largest_difference = difference;
            report.largest_at = board.fen();
        }
    }
    report.positions = records.size();
    report.mean_difference = records.empty() ? 0.0 : total / static_cast<double>(records.size());
    const Board start = Board::starting_position();
    report.start_engine = quillmere_engine::nnue::evaluate_position(engine_network, start);
    // Features are taken from a record, so the start position is wrapped in one; its score and
    // outcome play no part here.
    report.start_float =
        original.output(features_of(TrainingRecord::of(start, 0, Outcome::Draw), original.shape().buckets)) * SCALE;
    return report;
}

std::string describe(const CheckReport& report) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "check: %zu positions: engine against float evaluation: mean difference %.2f cp, largest %.2f cp"
                  " (%s)\ncheck: start position: engine %d cp, float %.2f cp\n",
                  report.positions, report.mean_difference, report.largest_difference, report.largest_at.c_str(),
                  report.start_engine, report.start_float);
    return text;
}

}  // namespace quillmere_train
