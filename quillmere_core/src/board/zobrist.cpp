/*
 * Formats a position hash as text; the buffer has room for the 16 digits of a full 64-bit value.
 */
#include "board/zobrist.hpp"

#include <cstdio>

namespace quillmere_core::board {

std::string debug_string(ZobristHash hash) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%014llX", static_cast<unsigned long long>(hash.value));
    return std::string("ZobristHash(0x") + digits + ")";
}

}  // namespace quillmere_core::board
