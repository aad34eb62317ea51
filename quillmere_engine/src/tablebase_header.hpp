#pragma once

// What a Syzygy table file's header says, checked against the file's name
// and size before the probing library may see the file.
//
// The library takes a table's material from its file name alone and reads
// the file by it: the header's piece lists and the sizes of its parts are
// never compared with the name, so a sound table saved under another
// table's name (KQvK.rtbw as KRvK.rtbw) makes it index outside its tables,
// stop the process on an assertion or answer wrongly. Nor does it check
// that the parts fit in the file, or that its decoding tables hold together.
// So a table is used only when its header names the material of its file
// name, for every side and leading-pawn file, and describes parts that fill
// the file exactly, with decoding tables (the symbol tree, the code lengths,
// the index into the blocks) that keep every lookup inside them.
//
// What is checked, as the generator lays a table out: byte 4 holds the flags
// (1: a table for each side to move, 2: pawns) and, in its upper half, the
// number of pieces; then the piece lists (one, or one per file a-d of the
// leading pawn, each an order byte or two and a piece code per piece, the
// low half of each byte for White to move and the high half for Black);
// then per sub-table its compression data (block size, index spacing, block
// count, code lengths, symbol tree), for a DTZ table its value maps, then
// the sparse indexes, the block lengths and the 64-byte aligned blocks.
//
// The compressed blocks themselves are not decoded here: a table whose
// checksum matches its contents has them as the generator wrote them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "tablebase_file.hpp"

namespace quillmere_engine::tablebase {

// Reads `length` bytes at `offset` of the file into `into`; false when the
// file has no such bytes.
using ReadAt = std::function<bool(std::uint64_t offset, std::size_t length, unsigned char* into)>;

// None when the header of the table file named `stem` (as "KQvKR"), of that
// kind and of `data_size` bytes before its checksum, describes the table of
// that name filling the file; otherwise why not, as the end of a sentence
// about the file ("holds the KQvK table, not KRvK", "is damaged: its header
// ..."). Reads the file only through `read`, and never past `data_size`.
[[nodiscard]] std::optional<std::string> check_table_header(std::string_view stem, TableKind kind,
                                                            std::uint64_t data_size, const ReadAt& read);

}  // namespace quillmere_engine::tablebase
