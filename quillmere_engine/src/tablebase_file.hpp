#pragma once

// The check every Syzygy table file passes before the probing library may
// open it. The library maps a file into memory and trusts what it reads: a
// file cut short, or with damaged index bytes, makes it read outside the
// mapping (a crash or a bus error) or stop the process on an assertion. So a
// file is used only when it is exactly as the generator wrote it: the right
// magic bytes for its kind, a size of 64k + 16 bytes, the checksum in its
// last 16 bytes matching its contents, and a header that describes the table
// its file name says (tablebase_header.hpp): the library takes the material
// from the name alone.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillmere_engine::tablebase {

enum class TableKind : std::uint8_t { Wdl, Dtz };

// The file's bytes are read in chunks of this size (the unit of the checksum).
inline constexpr std::size_t TABLE_CHECK_CHUNK = std::size_t{1} << 24;

// None when the file at `path` is a sound table of that kind; otherwise why
// not, as the end of a sentence about the file ("has 1000 bytes, not 64k + 16:
// the file is incomplete", "is damaged: its checksum does not match its
// contents"). `buffer` is working memory, grown as needed up to
// TABLE_CHECK_CHUNK bytes and reused across calls.
[[nodiscard]] std::optional<std::string> check_table_file(const std::string& path, TableKind kind,
                                                          std::vector<unsigned char>& buffer);

}  // namespace quillmere_engine::tablebase
