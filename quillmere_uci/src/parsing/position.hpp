#pragma once

#include <string_view>

#include "parsing/utils.hpp"
#include "uci_position.hpp"

namespace quillmere_uci::parsing {

// After "position": "startpos" or "fen" and six words, then optionally
// "moves" and the moves up to the first word that is not one. Fails when
// there is no base or the FEN has fewer than six words.
[[nodiscard]] ParseResult<UCIPosition> position_body(std::string_view input);

}  // namespace quillmere_uci::parsing
