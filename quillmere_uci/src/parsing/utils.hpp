#pragma once

// The word-level tokenizer of the protocol grammar and a few combinators
// built on it. Every parser takes the remaining input and either succeeds
// with the rest of the input and a value, or returns nothing; a failure is
// always recoverable, so the caller may try something else at the same
// position. Words are slices of the input; nothing here allocates.

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <system_error>
#include <type_traits>

#include "board/uci_move.hpp"

namespace quillmere_uci::parsing {

using quillmere_core::board::UCIMove;

// A successful parse: what is left of the input and the value read.
template <typename T>
struct Parsed {
    std::string_view rest;
    T value;
};

template <typename T>
using ParseResult = std::optional<Parsed<T>>;

// Word separators: space and tab only. Other whitespace ends a word but
// cannot separate it from the next one.
[[nodiscard]] constexpr bool is_blank(char c) { return c == ' ' || c == '\t'; }

struct TokenAndLen {
    std::string_view word;
    std::size_t len;  // bytes consumed: leading blanks, the word, trailing blanks
};

// One word: skips blanks, takes everything up to the first whitespace
// character, then requires blanks (all consumed) or the end of the input.
[[nodiscard]] ParseResult<TokenAndLen> token_and_len(std::string_view input);

[[nodiscard]] ParseResult<std::string_view> token(std::string_view input);

// A word equal to the keyword, byte for byte.
[[nodiscard]] ParseResult<std::string_view> token_tag(std::string_view input,
                                                      std::string_view keyword);

// A word that is a move in protocol text ("e2e4", "e7e8q").
[[nodiscard]] ParseResult<UCIMove> token_uci_move(std::string_view input);

// The text in front of the next word equal to the keyword, trimmed; the rest
// starts at that keyword. Fails when the keyword never comes.
[[nodiscard]] ParseResult<std::string_view> text_until_token_tag(std::string_view input,
                                                                 std::string_view keyword);

// text_until_token_tag with its last search remembered, for use on one
// line that does not change meanwhile: a search that starts at one of the
// words the last one read over, or where it stopped, ends where that one
// ended without reading the words again. The line parser tries the
// commands at every word, and a body that searches ahead (an option's
// "type") would otherwise read the rest of the line once for every word in
// front of it.
class TokenTagSearch {
public:
    explicit TokenTagSearch(std::string_view keyword) : keyword_(keyword) {}

    [[nodiscard]] ParseResult<std::string_view> text_until(std::string_view input);

private:
    [[nodiscard]] bool covers(std::string_view input) const;
    void search(std::string_view input);

    std::string_view keyword_;
    // What the last search read over: from its start up to the keyword, or
    // up to the word it could not read.
    std::string_view searched_;
    const char* line_end_ = nullptr;
    const char* last_word_end_ = nullptr;  // of the words read over
    bool found_ = false;
};

// The keyword word and then the whole rest of the line, trimmed (possibly
// empty); nothing is left.
[[nodiscard]] ParseResult<std::string_view> token_tag_rest(std::string_view input,
                                                           std::string_view keyword);

// The integer widths the protocol uses.
template <typename T>
concept ProtocolInteger = std::is_same_v<T, std::uint32_t> || std::is_same_v<T, std::uint64_t> ||
                          std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::int64_t>;

// A whole text as a decimal integer: one or more ASCII digits, preceded by
// an optional "-" or "+" for signed types. Out-of-range values fail.
template <ProtocolInteger T>
[[nodiscard]] std::optional<T> parse_integer(std::string_view text) {
    std::string_view digits = text;
    if constexpr (std::is_signed_v<T>) {
        if (!digits.empty() && digits.front() == '+') {
            digits.remove_prefix(1);
            text = digits;  // from_chars accepts no plus sign
        } else if (!digits.empty() && digits.front() == '-') {
            digits.remove_prefix(1);
        }
    }
    if (digits.empty() || digits.front() < '0' || digits.front() > '9') {
        return std::nullopt;
    }
    T value{};
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc{} || ptr != end) {
        return std::nullopt;
    }
    return value;
}

// A word that is a decimal integer of the width T (see parse_integer).
template <ProtocolInteger T>
[[nodiscard]] ParseResult<T> number_token(std::string_view input) {
    const auto word = token(input);
    if (!word) {
        return std::nullopt;
    }
    const auto value = parse_integer<T>(word->value);
    if (!value) {
        return std::nullopt;
    }
    return Parsed<T>{word->rest, *value};
}

// One item of a body whose items may come in any order, each at most once:
// the keyword word and a parser for what follows it. The parser writes into
// the state only when it succeeds and returns the rest of the input.
template <typename State>
struct UnorderedItem {
    std::string_view keyword;
    std::optional<std::string_view> (*parse)(std::string_view after_keyword, State& state);
};

// Reads items until a word starts none of the items not yet seen; returns
// the input from that word on. Because the keywords are distinct, trying
// the remaining items in table order reduces to finding the one whose
// keyword is the next word. A repeated keyword therefore ends the body, as
// does an item whose value does not parse.
template <typename State, std::size_t N>
std::string_view parse_unordered(std::string_view input, State& state,
                                 const std::array<UnorderedItem<State>, N>& items) {
    std::array<bool, N> seen{};
    for (;;) {
        const auto word = token(input);
        if (!word) {
            return input;
        }
        std::size_t index = 0;
        while (index < N && items[index].keyword != word->value) {
            ++index;
        }
        if (index == N || seen[index]) {
            return input;
        }
        const auto rest = items[index].parse(word->rest, state);
        if (!rest) {
            return input;
        }
        seen[index] = true;
        input = *rest;
    }
}

// An item of an any-order body holding one number: reads it into the
// record's optional field (number_field<&Record::field>); the rest of the
// input, or none when the next word is not such a number.
template <typename>
struct OptionalField;
template <typename Record, typename T>
struct OptionalField<std::optional<T> Record::*> {
    using record = Record;
    using value = T;
};

template <auto Field>
std::optional<std::string_view> number_field(std::string_view input,
                                             typename OptionalField<decltype(Field)>::record& record) {
    const auto number = number_token<typename OptionalField<decltype(Field)>::value>(input);
    if (!number) {
        return std::nullopt;
    }
    record.*Field = number->value;
    return number->rest;
}

}  // namespace quillmere_uci::parsing
