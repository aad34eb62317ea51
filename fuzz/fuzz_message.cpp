// libFuzzer target: the UCI message parser and the text form of what it
// reads.
//
// The input is one line. When it parses, the message is written with
// to_string and the text parsed again. That must succeed and give the same
// case of message; for every message but the ones below it must give the
// same message.
//
// The words in front of the command and whatever follows it are not part of
// the message, so they do not matter here. Some messages are written in a
// form that reads back differently; they are only held to the same case:
// - `setoption` with an empty value: it is written "<empty>", which reads
//   back as that text;
// - texts that the grammar reads up to a keyword but that hold the keyword
//   as a word: a `setoption` name holding "value", an `option` default
//   holding "min", "max" or "var", a combo's var text holding "var". The
//   search for the keyword stops at a word it cannot read (one followed by
//   a line break, say), and the whole rest of the line is then taken and
//   trimmed; the trimming can drop what stopped the search, and written
//   back, the keyword is found;
// - a combo with a default and a var text holding "min" or "max": the
//   default's text runs up to the first later "min", else "max", so read
//   back it swallows the vars in front of that word.
// A `go` with values that did not read is written as the limits it read
// them as: the text reads back as the same message without the lines that
// report them.
// Check and spin defaults are written as the value they read, so they read
// back unchanged. A word counts when the tokenizer reads it before any word
// it cannot read.
// A crash, a sanitizer report or a broken expectation aborts with the line
// and the text.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

#include "finding.hpp"
#include "parsing/utils.hpp"
#include "parsing/parsing.hpp"
#include "uci_message.hpp"

namespace {

using quillmere_uci::UCIMessage;
using quillmere_uci::UCIOptionConfig;

// Whether the text holds one of the keywords as a word the tokenizer reads.
bool holds_word(std::string_view text, std::initializer_list<std::string_view> keywords) {
    while (const auto word = quillmere_uci::parsing::token(text)) {
        for (const std::string_view keyword : keywords) {
            if (word->value == keyword) {
                return true;
            }
        }
        text = word->rest;
    }
    return false;
}

bool option_reads_back(const UCIOptionConfig& config) {
    if (const auto* string = std::get_if<UCIOptionConfig::String>(&config.value)) {
        return !string->default_value || !holds_word(*string->default_value, {"min", "max", "var"});
    }
    if (const auto* combo = std::get_if<UCIOptionConfig::Combo>(&config.value)) {
        const bool has_default = combo->default_value.has_value();
        if (has_default && holds_word(*combo->default_value, {"min", "max", "var"})) {
            return false;
        }
        for (const std::string& var : combo->vars) {
            if (holds_word(var, {"var"}) || (has_default && holds_word(var, {"min", "max"}))) {
                return false;
            }
        }
    }
    return true;
}

// Whether the text of the message reads back as the same message.
bool reads_back(const UCIMessage& message) {
    if (const auto* set_option = std::get_if<UCIMessage::SetOption>(&message.value)) {
        return !holds_word(set_option->name, {"value"}) && (!set_option->value || !set_option->value->empty());
    }
    if (const auto* option = std::get_if<UCIMessage::Option>(&message.value)) {
        return option_reads_back(option->config);
    }
    return true;
}

[[noreturn]] void fail(const char* what, std::string_view line, std::string_view text) {
    quillmere_fuzz::report_finding(std::string(what) + "\nline: \"" + quillmere_fuzz::escaped(line) + "\"\ntext: \"" +
                                   quillmere_fuzz::escaped(text) + '"');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const auto first = quillmere_uci::parse_uci_message(line);
    if (!first) {
        return 0;
    }
    const std::string text = to_string(*first);
    const auto second = quillmere_uci::parse_uci_message(text);
    if (!second) {
        fail("the text of a parsed message does not parse", line, text);
    }
    if (second->value.index() != first->value.index()) {
        fail("the text of a parsed message reads back as another command", line, text);
    }
    UCIMessage expected = *first;
    if (auto* go = std::get_if<UCIMessage::Go>(&expected.value)) {
        go->unreadable.clear();
    }
    if (auto* position = std::get_if<UCIMessage::Position>(&expected.value)) {
        position->unreadable.reset();
        position->base_read = true;
    }
    if (reads_back(*first) && *second != expected) {
        fail("the text of a parsed message reads back as another message", line, text);
    }
    return 0;
}
