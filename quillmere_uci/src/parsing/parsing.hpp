#pragma once

// The command grammar: one input line to a UCIMessage, and the bodies of
// the commands that need no payload type of their own.

#include <string_view>

#include "parsing/utils.hpp"
#include "uci_message.hpp"
#include "util/result.hpp"

namespace quillmere_uci {

struct ParseUCIMessageError {
    [[nodiscard]] std::string_view text() const { return "Error parsing UCI message"; }
    friend bool operator==(ParseUCIMessageError, ParseUCIMessageError) = default;
};

// Reads one input line, with or without its line terminator. Words in front
// of the first recognised command are skipped; whatever follows the command
// is ignored.
[[nodiscard]] quillmere_core::util::Result<UCIMessage, ParseUCIMessageError> parse_uci_message(
    std::string_view line);

}  // namespace quillmere_uci

namespace quillmere_uci::parsing {

// A whole line: trims whitespace at both ends, then tries the commands at
// each word in turn, skipping words that start none. The rest is what
// follows the recognised command, unread.
[[nodiscard]] ParseResult<UCIMessage> uci_message(std::string_view line);

// One command at the start of the input: a keyword and its body. A keyword
// whose body fails does not match. The search for an option's "type" is
// the one the line parser keeps for the line.
[[nodiscard]] ParseResult<UCIMessage> command(std::string_view input, TokenTagSearch& option_type);

// After "debug": no word or "on" is on, any other word off. Never fails.
[[nodiscard]] ParseResult<UCIMessage::Debug> debug_body(std::string_view input);

// After "setoption": "name" <name> ["value" <value>]. The name runs up to
// the first word "value", or to the end of the line when there is none.
[[nodiscard]] ParseResult<UCIMessage::SetOption> set_option_body(std::string_view input);

// After "go": the thirteen parameters (the twelve of the protocol and
// "perft") in any order, each at most once. Never fails; reading stops at
// the first word that starts no remaining parameter. A value that does not
// read is taken as the most cautious limit and reported in `unreadable`.
[[nodiscard]] ParseResult<UCIMessage::Go> go_body(std::string_view input);

// After "makemove" or "m": an optional move. Never fails.
[[nodiscard]] ParseResult<UCIMessage::MakeMove> make_move_body(std::string_view input);

// After "bench": optionally "depth" and a 32-bit unsigned number. Never fails.
[[nodiscard]] ParseResult<UCIMessage::Bench> bench_body(std::string_view input);

// After "id": "name" or "author" and the rest of the line.
[[nodiscard]] ParseResult<UCIMessage::Id> id_body(std::string_view input);

// After "bestmove": a move, then optionally "ponder" and a move.
[[nodiscard]] ParseResult<UCIMessage::BestMove> best_move_body(std::string_view input);

}  // namespace quillmere_uci::parsing
