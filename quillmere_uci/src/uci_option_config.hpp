#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quillmere_uci {

// An option declaration as an engine announces it in its `uci` reply.
struct UCIOptionConfig {
    struct Check {
        std::string name;
        std::optional<bool> default_value;
        friend bool operator==(const Check&, const Check&) = default;
    };
    struct Spin {
        std::string name;
        std::optional<std::int64_t> default_value;
        std::optional<std::int64_t> min;
        std::optional<std::int64_t> max;
        friend bool operator==(const Spin&, const Spin&) = default;
    };
    struct Combo {
        std::string name;
        std::optional<std::string> default_value;
        std::vector<std::string> vars;
        friend bool operator==(const Combo&, const Combo&) = default;
    };
    struct Button {
        std::string name;
        friend bool operator==(const Button&, const Button&) = default;
    };
    struct String {
        std::string name;
        std::optional<std::string> default_value;
        friend bool operator==(const String&, const String&) = default;
    };

    std::variant<Check, Spin, Combo, Button, String> value;

    [[nodiscard]] const std::string& name() const;

    // How a declaration spells the empty text.
    static constexpr std::string_view EMPTY_TEXT = "<empty>";

    friend bool operator==(const UCIOptionConfig&, const UCIOptionConfig&) = default;
};

// "name Hash type spin default 32 min 1 max 131072"; empty default and var
// texts are written "<empty>".
[[nodiscard]] std::string to_string(const UCIOptionConfig& option);

}  // namespace quillmere_uci
