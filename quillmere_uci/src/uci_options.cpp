/*
 * Declares the engine's options and reads the values given for them. The readers return nothing
 * when a value is missing or unusable, after writing the reason to the error output, so a caller
 * need only check for a result. Rejected text is quoted with its control and invisible characters
 * escaped, which keeps the report on one line and shows what was received.
 */
#include "uci_options.hpp"

#include <cstdio>

#include "parsing/utils.hpp"
#include "util/output.hpp"
#include "util/utf8.hpp"

namespace quillmere_uci {

namespace {

using quillmere_core::util::write_error_line;

UCIOptionConfig spin(const SpinOption& option) {
    return UCIOptionConfig{
        UCIOptionConfig::Spin{std::string(option.name), option.default_value, option.min, option.max}};
}

// Decimal digits with an optional leading "+", fitting a machine word.
std::optional<std::uint64_t> parse_unsigned(std::string_view text) {
    if (text.starts_with('+')) {
        text.remove_prefix(1);
    }
    return parsing::parse_integer<std::uint64_t>(text);
}

}  // namespace

std::vector<UCIOptionConfig> option_declarations() {
    return {
        spin(HASH_OPTION),
        spin(THREADS_OPTION),
        spin(MULTIPV_OPTION),
        UCIOptionConfig{UCIOptionConfig::Check{std::string(PONDER_OPTION), false}},
        spin(MOVE_OVERHEAD_OPTION),
        UCIOptionConfig{UCIOptionConfig::Button{std::string(CLEAR_HASH_OPTION)}},
        UCIOptionConfig{UCIOptionConfig::Check{std::string(CHESS960_OPTION), false}},
        UCIOptionConfig{UCIOptionConfig::String{std::string(SYZYGY_PATH_OPTION), ""}},
        spin(SYZYGY_PROBE_DEPTH_OPTION),
        UCIOptionConfig{UCIOptionConfig::Check{std::string(SYZYGY_50_MOVE_RULE_OPTION), true}},
        spin(SYZYGY_PROBE_LIMIT_OPTION),
    };
}

// Checks run in order: presence, then form, then range. Both limits are inclusive, so with min 1
// and max 8 the values 1 and 8 pass and 9 is reported.
std::optional<std::uint64_t> read_spin(const SpinOption& option, const std::optional<std::string>& value) {
    if (!value) {
        write_error_line("Could not parse None as usize");
        return std::nullopt;
    }
    const auto number = parse_unsigned(*value);
    if (!number) {
        write_error_line("Could not parse Some(" + quoted(*value) + ") as usize");
        return std::nullopt;
    }
    // The casts rely on limits that are not negative. A min of -1 would turn into the largest
    // 64-bit value and reject nearly every number.
    if (*number < static_cast<std::uint64_t>(option.min) || *number > static_cast<std::uint64_t>(option.max)) {
        write_error_line("Invalid value for " + std::string(option.name) + ": " + std::to_string(*number) +
                         " (min=" + std::to_string(option.min) + ", max=" + std::to_string(option.max) + ")");
        return std::nullopt;
    }
    return number;
}

std::optional<bool> read_check(const std::optional<std::string>& value) {
    if (!value) {
        write_error_line("Could not parse None as bool");
        return std::nullopt;
    }
    // Case-sensitive and without trimming: "True" or "true " is reported as unreadable.
    if (*value == "true" || *value == "false") {
        return *value == "true";
    }
    write_error_line("Could not parse Some(" + quoted(*value) + ") as bool");
    return std::nullopt;
}

std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (std::size_t pos = 0; pos < text.size();) {
        // Remembers where the character begins, because decode_utf8 moves pos past it. The loop
        // ends only because pos advances on each pass.
        const std::size_t start = pos;
        const char32_t c = quillmere_core::util::decode_utf8(text, pos);
        switch (c) {
            case U'"': out += "\\\""; break;
            case U'\\': out += "\\\\"; break;
            case U'\t': out += "\\t"; break;
            case U'\n': out += "\\n"; break;
            case U'\r': out += "\\r"; break;
            default:
                if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xAD || (c >= 0x200B && c <= 0x200F) ||
                    (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064) || c == 0xFEFF) {
                    char hex[16];
                    std::snprintf(hex, sizeof hex, "\\u{%x}", static_cast<unsigned>(c));
                    out += hex;
                } else {
                    // Copies the original bytes rather than encoding c again, so a multi-byte
                    // character comes through unchanged.
                    out += text.substr(start, pos - start);
                }
        }
    }
    return out + "\"";
}

}  // namespace quillmere_uci
