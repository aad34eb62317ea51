/*
 * Converts flag bits to text such as "A | B" and back, using a table of names supplied by the
 * caller. Bits without a name are written as one hexadecimal number, which the parser also
 * accepts, so they survive a round trip. Unknown words make the whole parse fail rather than being
 * skipped.
 */
#include "util/flag_set.hpp"

#include <charconv>

namespace quillmere_core::util {

std::string flag_names_text(std::uint64_t bits, std::span<const FlagName<std::uint64_t>> names) {
    std::string text;
    auto append = [&text](std::string_view part) {
        if (!text.empty()) {
            text += " | ";
        }
        text += part;
    };
    for (const auto& flag : names) {
        // A flag needs all its bits, and matched bits are then cleared, so table order matters:
        // with A=1, B=2, AB=3, the value 3 gives "A | B" and AB no longer matches.
        if ((bits & flag.bit) == flag.bit && flag.bit != 0) {
            append(flag.name);
            bits &= ~flag.bit;
        }
    }
    // With only A=1 named, 9 leaves 8 here and gives "A | 0x8".
    if (bits != 0) {
        char buffer[20];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, bits, 16).ptr;
        append("0x" + std::string(buffer, end));
    }
    return text.empty() ? "(empty)" : text;
}

std::optional<std::uint64_t> parse_flag_names(std::string_view text,
                                              std::span<const FlagName<std::uint64_t>> names) {
    auto trim = [](std::string_view part) {
        while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
        while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
        return part;
    };
    if (trim(text) == "(empty)" || trim(text).empty()) {
        return 0;
    }
    std::uint64_t bits = 0;
    while (true) {
        const auto bar = text.find('|');
        // Without a bar, npos makes this the whole remaining text.
        const auto part = trim(text.substr(0, bar));
        bool found = false;
        for (const auto& flag : names) {
            if (flag.name == part) {
                bits |= flag.bit;
                found = true;
            }
        }
        if (!found) {
            std::uint64_t value = 0;
            if (part.size() <= 2 || part.substr(0, 2) != "0x") {
                return std::nullopt;
            }
            const auto digits = part.substr(2);
            const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
            // The end check rejects trailing characters, as in "0x1g"; a number over 64 bits sets
            // ec.
            if (ec != std::errc() || ptr != digits.data() + digits.size()) {
                return std::nullopt;
            }
            bits |= value;
        }
        if (bar == std::string_view::npos) {
            return bits;
        }
        text.remove_prefix(bar + 1);
    }
}

}  // namespace quillmere_core::util
