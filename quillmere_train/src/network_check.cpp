#include "network_check.hpp"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "quantised_network.hpp"

namespace quillmere_train {

std::optional<CheckReport> check_network(const std::filesystem::path& network_file, const Network& original,
                                         std::span<const TrainingRecord> records, std::string& error) {
    std::ifstream file(network_file, std::ios::binary);
    if (!file) {
        error = "cannot open " + network_file.string();
        return std::nullopt;
    }
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::optional<QuantisedNetwork> quantised = QuantisedNetwork::parse(bytes, error);
    if (!quantised) {
        error = network_file.string() + ": " + error;
        return std::nullopt;
    }
    if (!(quantised->shape() == original.shape())) {
        error = network_file.string() + ": not of the checkpoint's shape";
        return std::nullopt;
    }
    CheckReport report;
    double total = 0.0;
    for (const TrainingRecord& record : records) {
        const Features f = features_of(record, original.shape().buckets);
        const double difference = std::abs(quantised->evaluate(f) - original.output(f) * static_cast<double>(SCALE));
        total += difference;
        if (difference > report.largest_difference || report.largest_at.empty()) {
            report.largest_difference = difference;
            report.largest_at = record.board().fen();
        }
    }
    report.positions = records.size();
    report.mean_difference = records.empty() ? 0.0 : total / static_cast<double>(records.size());
    const TrainingRecord start = TrainingRecord::of(Board::starting_position(), 0, Outcome::Draw);
    const Features f = features_of(start, original.shape().buckets);
    report.start_integer = quantised->evaluate(f);
    report.start_float = original.output(f) * static_cast<double>(SCALE);
    return report;
}

std::string describe(const CheckReport& report) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "check: %zu positions: integer against float evaluation: mean difference %.2f cp, largest %.2f cp"
                  " (%s)\ncheck: start position: integer %d cp, float %.2f cp\n",
                  report.positions, report.mean_difference, report.largest_difference, report.largest_at.c_str(),
                  report.start_integer, report.start_float);
    return text;
}

}  // namespace quillmere_train
