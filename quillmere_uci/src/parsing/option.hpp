#pragma once

#include <string_view>

#include "parsing/utils.hpp"
#include "uci_option_config.hpp"

namespace quillmere_uci::parsing {

// After "option": "name" <name> "type" <type word>, then in this order an
// optional "default" <text>, "min" <number>, "max" <number> and any number
// of "var" <text>. Fails without a name, type or known type word.
[[nodiscard]] ParseResult<UCIOptionConfig> option_body(std::string_view input);

// option_body with the search for "type" kept by the caller, for the line
// parser that tries the body at every "option" word of a line.
[[nodiscard]] ParseResult<UCIOptionConfig> option_body_in_line(std::string_view input, TokenTagSearch& type_search);

}  // namespace quillmere_uci::parsing
