#pragma once

// What the fuzz targets share: reporting a broken expectation.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace quillmere_fuzz {

// The text with every byte outside printable ASCII, and the backslash,
// written as \xNN.
inline std::string escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            out += c;
        } else {
            char code[5];
            std::snprintf(code, sizeof code, "\\x%02X", byte);
            out += code;
        }
    }
    return out;
}

// Writes the report on standard error and aborts, which libFuzzer counts as
// a crash and keeps the input of.
[[noreturn]] inline void report_finding(const std::string& report) {
    std::fprintf(stderr, "%s\n", report.c_str());
    std::abort();
}

}  // namespace quillmere_fuzz
