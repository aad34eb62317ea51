#pragma once

#include <string_view>

#include "parsing/utils.hpp"
#include "uci_message.hpp"
#include "uci_position.hpp"

namespace quillmere_uci::parsing {

// After "position": "startpos" or "fen" and six words, then optionally
// "moves" and the moves up to the first word that is not one. Fails when
// there is no base or the FEN has fewer than six words.
[[nodiscard]] ParseResult<UCIPosition> position_body(std::string_view input);

// The `position` command's body: position_body, and what did not read. Never
// fails: a missing or short base, a word where "moves" or the end of the
// line should be, and a word in the move list that is not a move each give
// the message with the reason in `unreadable` (see UCIMessage::Position).
[[nodiscard]] ParseResult<UCIMessage::Position> position_message_body(std::string_view input);

}  // namespace quillmere_uci::parsing
