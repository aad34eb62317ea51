#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "parsing/utils.hpp"
#include "uci_option_config.hpp"

namespace quillmere_uci::parsing {

// A declaration from the words of an `option` line. The type word ("check",
// "spin", "combo", "button", "string", case-sensitive) selects the kind;
// anything else gives nothing. The default text is read as the kind
// requires ("true"/"false", a decimal integer, or text where "<empty>" stands
// for the empty text); a default that does not read is left out, and parts
// the kind has no use for are dropped.
[[nodiscard]] std::optional<UCIOptionConfig> option_config(std::string_view name, std::string_view type_word,
                                                           std::optional<std::string_view> default_text,
                                                           std::optional<std::int64_t> min,
                                                           std::optional<std::int64_t> max,
                                                           std::span<const std::string_view> var_texts);

// After "option": "name" <name> "type" <type word>, then in this order an
// optional "default" <text>, "min" <number>, "max" <number> and any number
// of "var" <text>. Fails without a name, type or known type word.
[[nodiscard]] ParseResult<UCIOptionConfig> option_body(std::string_view input);

// option_body with the search for "type" kept by the caller, for the line
// parser that tries the body at every "option" word of a line.
[[nodiscard]] ParseResult<UCIOptionConfig> option_body_in_line(std::string_view input, TokenTagSearch& type_search);

}  // namespace quillmere_uci::parsing
