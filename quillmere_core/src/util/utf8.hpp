#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillmere_core::util {

// Decodes the UTF-8 character starting at text[pos] and advances pos past it.
// A malformed sequence decodes as U+FFFD and consumes one byte.
char32_t decode_utf8(std::string_view text, std::size_t& pos);

[[nodiscard]] bool is_valid_utf8(std::string_view text);

// The UTF-8 bytes of one character.
[[nodiscard]] std::string encode_utf8(char32_t c);

// The Unicode White_Space property.
[[nodiscard]] constexpr bool is_unicode_whitespace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// The text without leading and trailing Unicode whitespace.
[[nodiscard]] std::string_view trim_unicode_whitespace(std::string_view text);

}  // namespace quillmere_core::util
