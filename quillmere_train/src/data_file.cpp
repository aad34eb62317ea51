/*
 * Stores training records behind a fixed header and reads them back. header() builds the bytes for
 * both sides, so the writer and the reader cannot disagree on them. DataWriter reports failures
 * through ok() and error() instead of throwing, and once an error is set it refuses further
 * writes. The reader loads a whole file into memory, checks the header and then each record.
 */
#include "data_file.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <system_error>

namespace quillmere_train {

namespace {

// The array starts zeroed and only the low byte of each number is set, which is a little-endian
// u32 as long as the value is below 256.
std::array<std::uint8_t, DATA_HEADER_SIZE> header() {
    std::array<std::uint8_t, DATA_HEADER_SIZE> h{};
    std::memcpy(h.data(), DATA_TAG, 8);
    h[8] = static_cast<std::uint8_t>(DATA_VERSION);
    h[12] = static_cast<std::uint8_t>(TrainingRecord::SIZE);
    return h;
}

}  // namespace

DataWriter::DataWriter(const std::filesystem::path& path) {
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) {
        error_ = "cannot create " + path.string() + ": " + std::strerror(errno);
        return;
    }
    const auto h = header();
    // Flushing here makes a full disk show up in the constructor, before a game has been played
    // for this file.
    if (std::fwrite(h.data(), 1, h.size(), file_) != h.size() || std::fflush(file_) != 0) {
        error_ = "cannot write " + path.string() + ": " + std::strerror(errno);
    }
}

DataWriter::~DataWriter() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

bool DataWriter::write(std::span<const TrainingRecord> records) {
    if (!ok()) {
        return false;
    }
    for (const TrainingRecord& r : records) {
        const auto bytes = r.encode();
        if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
            error_ = std::string("write failed: ") + std::strerror(errno);
            return false;
        }
    }
    if (std::fflush(file_) != 0) {
        error_ = std::string("write failed: ") + std::strerror(errno);
        return false;
    }
    return true;
}

DataReadResult read_data_file(const std::filesystem::path& path) {
    DataReadResult result;
    const std::string name = path.string();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        result.error = name + ": cannot open: " + std::strerror(errno);
        return result;
    }
    std::vector<std::uint8_t> bytes;
    std::array<std::uint8_t, 1 << 16> chunk{};
    // fread returns 0 both at the end of the file and on an error, so ferror has to tell them
    // apart before the file is closed.
    for (std::size_t got; (got = std::fread(chunk.data(), 1, chunk.size(), file)) > 0;) {
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
    }
    const bool read_error = std::ferror(file) != 0;
    std::fclose(file);
    if (read_error) {
        result.error = name + ": read error";
        return result;
    }
    const auto expected = header();
    // The size test comes first because std::equal reads 16 bytes from the start of the data.
    if (bytes.size() < DATA_HEADER_SIZE || !std::equal(expected.begin(), expected.end(), bytes.begin())) {
        result.error = name + ": not a training data file (bad or missing header)";
        return result;
    }
    const std::size_t body = bytes.size() - DATA_HEADER_SIZE;
    const std::size_t count = body / TrainingRecord::SIZE;
    // With 32-byte records, a body of 100 bytes gives 3 records and a warning about the last 4
    // bytes.
    if (body % TrainingRecord::SIZE != 0) {
        result.warning = name + ": cut short: the last " + std::to_string(body % TrainingRecord::SIZE) +
                         " bytes are not a whole record and are left out";
    }
    result.records.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const TrainingRecord r = TrainingRecord::decode(bytes.data() + DATA_HEADER_SIZE + i * TrainingRecord::SIZE);
        if (const auto fault = r.fault()) {
            result.error = name + ": damaged: record " + std::to_string(i) + " has " + *fault;
            // Clearing keeps the rule that a result with an error has no records, even when
            // earlier ones decoded well.
            result.records.clear();
            return result;
        }
        result.records.push_back(r);
    }
    return result;
}

std::vector<std::filesystem::path> data_files(const std::filesystem::path& path) {
    std::error_code ec;
    // A path that does not exist also lands here and is returned as it is, so that opening it
    // later reports the error.
    if (!std::filesystem::is_directory(path, ec)) {
        return {path};
    }
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(path, ec)) {
        if (entry.is_regular_file() && entry.path().extension() == DATA_EXTENSION) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace quillmere_train
