#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "board/uci_move.hpp"
#include "parsing/parsing.hpp"
#include "uci_message.hpp"

namespace quillmere_uci::test_support {

// A move from its text; the text must be valid.
inline quillmere_core::board::UCIMove mv(std::string_view text) {
    const auto move = quillmere_core::board::parse_uci_move(text);
    EXPECT_TRUE(move) << text;
    return move ? *move : quillmere_core::board::UCIMove{};
}

// The message a line must parse to; fails the test when it does not parse.
inline UCIMessage parse_ok(std::string_view line) {
    auto parsed = parse_uci_message(line);
    EXPECT_TRUE(parsed) << "line: \"" << line << "\"";
    return parsed ? std::move(*parsed) : UCIMessage{UCIMessage::Uci{}};
}

// The payload of the given case; fails the test when the message is another case.
template <typename Case>
Case payload(std::string_view line) {
    const UCIMessage message = parse_ok(line);
    const Case* value = std::get_if<Case>(&message.value);
    EXPECT_NE(value, nullptr) << "line: \"" << line << "\" parsed as \"" << to_string(message)
                              << "\"";
    return value ? *value : Case{};
}

}  // namespace quillmere_uci::test_support
