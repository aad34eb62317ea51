#pragma once

#include <string_view>

#include "parsing/utils.hpp"
#include "uci_info.hpp"

namespace quillmere_uci::parsing {

// After "info": the eighteen items in any order, each at most once. Never
// fails; reading stops at the first word that starts no remaining item or
// whose value does not parse.
[[nodiscard]] ParseResult<UCIInfo> info_body(std::string_view input);

}  // namespace quillmere_uci::parsing
