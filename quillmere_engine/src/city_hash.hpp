#pragma once

// CityHash (Geoff Pike and Jyrki Alakuijala, Google, MIT licence), the two
// members with which the Syzygy tablebase files are checksummed:
// CityHashCrc256 over each 16 MiB chunk of a file, then CityHashCrc128 over
// the chunk hashes. Only what the file check needs is here.

#include <array>
#include <cstddef>
#include <cstdint>

namespace quillmere_engine::city_hash {

// The 256-bit CityHashCrc256 of the bytes.
[[nodiscard]] std::array<std::uint64_t, 4> crc256(const unsigned char* data, std::size_t length);

// The 128-bit CityHashCrc128 of the bytes.
[[nodiscard]] std::array<std::uint64_t, 2> crc128(const unsigned char* data, std::size_t length);

}  // namespace quillmere_engine::city_hash
