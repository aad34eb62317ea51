/*
 * Decodes, validates, encodes and trims UTF-8 held in string views. decode_at does the strict work
 * for one sequence and reports a bad one with length 0; decode_utf8 turns that into U+FFFD and one
 * consumed byte, is_valid_utf8 into false. Trimming builds on decode_utf8, and the view it returns
 * points into the caller's buffer.
 */
#include "util/utf8.hpp"

namespace quillmere_core::util {

namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes at pos without advancing; returns the sequence length, 0 if malformed.
std::size_t decode_at(std::string_view text, std::size_t pos, char32_t& out) {
    // pos must be below text.size(), because the lead byte is read before any length check.
    const auto lead = static_cast<unsigned char>(text[pos]);
    std::size_t length;
    char32_t value;
    char32_t minimum;
    if (lead < 0x80) {
        out = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    // Subtracting keeps the test free of overflow, and it has to run before the loop reads
    // text[pos + i].
    if (text.size() - pos < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[pos + i]);
        if (!is_continuation(byte)) {
            return 0;
        }
        value = (value << 6) | (byte & 0x3F);
    }
    // Rejects overlong forms, values past U+10FFFF and surrogates. C0 80 decodes to 0, below the
    // minimum 0x80 for two bytes, so it is malformed.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;
    }
    out = value;
    return length;
}

}  // namespace

char32_t decode_utf8(std::string_view text, std::size_t& pos) {
    char32_t value = REPLACEMENT;
    const std::size_t length = decode_at(text, pos, value);
    pos += length == 0 ? 1 : length;
    return length == 0 ? REPLACEMENT : value;
}

bool is_valid_utf8(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t value;
        const std::size_t length = decode_at(text, pos, value);
        if (length == 0) {
            return false;
        }
        pos += length;
    }
    return true;
}

// Writes one to four bytes by size: U+00E9 becomes C3 (0xC0 | 3) and A9 (0x80 | 0x29).
std::string encode_utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

std::string_view trim_unicode_whitespace(std::string_view text) {
    // Leading: decode forwards.
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t next = start;
        if (!is_unicode_whitespace(decode_utf8(text, next))) {
            break;
        }
        start = next;
    }
    text.remove_prefix(start);
    // Trailing: step back to each character's first byte.
    std::size_t end = text.size();
    while (end > 0) {
        std::size_t begin = end - 1;
        while (begin > 0 && is_continuation(static_cast<unsigned char>(text[begin]))) {
            --begin;
        }
        std::size_t pos = begin;
        const char32_t c = decode_utf8(text, pos);
        // pos falls short of end when stray continuation bytes follow the character. For a space
        // followed by byte 80, begin is at the space and pos stops one short of end, so nothing is
        // trimmed.
        if (pos != end || !is_unicode_whitespace(c)) {
            break;
        }
        end = begin;
    }
    return text.substr(0, end);
}

}  // namespace quillmere_core::util
