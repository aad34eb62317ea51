#pragma once

// A file of training records, as the data generator writes it and the
// trainer reads it: a 16-byte header ("QUILLDAT", u32 version 1, u32 record
// size 32, little-endian), then the records, 32 bytes each. A generator
// writes whole games at a time, so a file is only ever cut short by a crash
// of its writer; such a tail is left out with a warning. A record that is no
// position (see TrainingRecord::fault) makes the whole file unusable.

#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "training_record.hpp"

namespace quillmere_train {

inline constexpr char DATA_TAG[8] = {'Q', 'U', 'I', 'L', 'L', 'D', 'A', 'T'};
inline constexpr std::uint32_t DATA_VERSION = 1;
inline constexpr std::size_t DATA_HEADER_SIZE = 16;
// The extension of data files; a data folder is read as all its files of it.
inline constexpr const char* DATA_EXTENSION = ".qdat";

class DataWriter {
public:
    // Creates (or replaces) the file and writes its header; a writer that
    // could not do so is not ok() and says why in error().
    explicit DataWriter(const std::filesystem::path& path);
    ~DataWriter();
    DataWriter(const DataWriter&) = delete;
    DataWriter& operator=(const DataWriter&) = delete;

    [[nodiscard]] bool ok() const { return file_ != nullptr && error_.empty(); }
    [[nodiscard]] const std::string& error() const { return error_; }

    // Appends the records and flushes them to the file.
    bool write(std::span<const TrainingRecord> records);

private:
    std::FILE* file_ = nullptr;
    std::string error_;
};

struct DataReadResult {
    std::vector<TrainingRecord> records;
    // Why the file cannot be used (no records then), or empty.
    std::string error;
    // A cut-off tail that was left out, or empty.
    std::string warning;
};

// The records of one file.
[[nodiscard]] DataReadResult read_data_file(const std::filesystem::path& path);

// The data files a path names: itself when it is a file, its files with
// the data extension (sorted by name) when it is a folder.
[[nodiscard]] std::vector<std::filesystem::path> data_files(const std::filesystem::path& path);

}  // namespace quillmere_train
