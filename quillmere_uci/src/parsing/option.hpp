#pragma once

#include <string_view>

#include "parsing/utils.hpp"
#include "uci_option_config.hpp"

namespace quillmere_uci::parsing {

// After "option": "name" <name> "type" <type word>, then in this order an
// optional "default" <text>, "min" <number>, "max" <number> and any number
// of "var" <text>. Fails without a name, type or known type word.
[[nodiscard]] ParseResult<UCIOptionConfig> option_body(std::string_view input);

}  // namespace quillmere_uci::parsing
