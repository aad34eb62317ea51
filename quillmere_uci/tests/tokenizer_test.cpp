/*
 * Checks the word-level readers that the command parsers are built on: single words, exact
 * keywords, moves, numbers, and text up to or after a keyword. A successful read gives a value and
 * the unread rest of the input, and the tests look at both, since the next reader starts from that
 * rest. Inputs with unusual whitespace or invalid bytes pin down where a word ends and when it
 * cannot be read at all. TokenTagSearch is also checked for reuse: one object asked many times
 * about the same line must answer like a new one.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "parsing/utils.hpp"
#include "util/utf8.hpp"
#include "test_helpers.hpp"

using namespace quillmere_uci::parsing;
using quillmere_core::util::trim_unicode_whitespace;
using quillmere_uci::test_support::mv;

namespace {

struct WordCase {
    std::string_view input;
    // When false, the remaining fields are not looked at.
    bool ok;
    std::string_view word;
    // Bytes consumed from the start of the input: leading blanks, the word and the blanks after
    // it. For "  \tgo \t x" that is 3 + 2 + 3 = 8, which leaves "x".
    std::size_t len;
    std::string_view rest;
};

TEST(Tokenizer, ReadsOneWordWithItsBlanks) {
    const WordCase cases[] = {
        {"go infinite", true, "go", 3, "infinite"},
        {"  \tgo \t x", true, "go", 8, "x"},
        {"go", true, "go", 2, ""},
        {"go\t", true, "go", 3, ""},
        {"e2e4", true, "e2e4", 4, ""},
        // Multi-byte characters belong to the word; invalid bytes do too.
        {"\xC3\xA9t\xC3\xA9 x", true, "\xC3\xA9t\xC3\xA9", 6, "x"},
        {"\xFF\xFE x", true, "\xFF\xFE", 3, "x"},
        {"a\xE2\x80", true, "a\xE2\x80", 3, ""},
        // Nothing to read.
        {"", false, {}, 0, {}},
        {" \t ", false, {}, 0, {}},
        // Whitespace other than space and tab ends a word but does not
        // separate it: the word fails.
        {"go\rinfinite", false, {}, 0, {}},
        {"go\r", false, {}, 0, {}},
        {"go\ninfinite", false, {}, 0, {}},
        {"go\xC2\xA0x", false, {}, 0, {}},            // U+00A0
        {"go\xE3\x80\x80x", false, {}, 0, {}},        // U+3000
        {"\xE2\x80\xA8go", false, {}, 0, {}},         // U+2028 right after the blanks
        {" \x0Bgo", false, {}, 0, {}},
    };
    for (const WordCase& c : cases) {
        const auto parsed = token_and_len(c.input);
        // Stops the test on a mismatch, because the checks below dereference the result.
        ASSERT_EQ(parsed.has_value(), c.ok) << "input: \"" << c.input << "\"";
        if (c.ok) {
            EXPECT_EQ(parsed->value.word, c.word) << c.input;
            EXPECT_EQ(parsed->value.len, c.len) << c.input;
            EXPECT_EQ(parsed->rest, c.rest) << c.input;
            // The plain reader must agree with token_and_len on the word, the rest and, in the
            // other branch, on failure.
            const auto word = token(c.input);
            ASSERT_TRUE(word);
            EXPECT_EQ(word->value, c.word);
            EXPECT_EQ(word->rest, c.rest);
        } else {
            EXPECT_FALSE(token(c.input)) << c.input;
        }
    }
}

// A keyword is compared with the whole word, so neither a longer word such as "ucinewgame" nor a
// shorter one such as "uc" matches. "uci\r" fails earlier, because the carriage return keeps the
// word from being read.
TEST(Tokenizer, KeywordsMatchWholeWordsExactly) {
    EXPECT_TRUE(token_tag("uci now", "uci"));
    EXPECT_EQ(token_tag("uci now", "uci")->rest, "now");
    EXPECT_FALSE(token_tag("UCI", "uci"));
    EXPECT_FALSE(token_tag("ucinewgame", "uci"));
    EXPECT_FALSE(token_tag("uc", "uci"));
    EXPECT_FALSE(token_tag("uci\r", "uci"));
    EXPECT_FALSE(token_tag("", "uci"));
}

// The whole word has to be a move: "e2e4x" starts with a valid one and is still refused, and
// "e2e9" names a rank the board does not have.
TEST(Tokenizer, ReadsMovesAndRejectsOtherWords) {
    ASSERT_TRUE(token_uci_move("e2e4 e7e5"));
    EXPECT_EQ(token_uci_move("e2e4 e7e5")->value, mv("e2e4"));
    EXPECT_EQ(token_uci_move("e2e4 e7e5")->rest, "e7e5");
    EXPECT_EQ(token_uci_move("e7e8q")->value, mv("e7e8q"));
    EXPECT_FALSE(token_uci_move("e2e9"));
    EXPECT_FALSE(token_uci_move("e2e4x"));
    EXPECT_FALSE(token_uci_move("depth 3"));
    EXPECT_FALSE(token_uci_move(""));
}

template <typename T>
struct NumberCase {
    std::string_view input;
    // No value means the input must be refused.
    std::optional<T> expected;
};

// T and N are both deduced from the array, so the element type of a table also picks the integer
// width that is parsed.
template <typename T, std::size_t N>
void expect_numbers(const NumberCase<T> (&cases)[N]) {
    for (const auto& c : cases) {
        const auto parsed = number_token<T>(c.input);
        // After this check c.expected holds a value whenever parsed does, which the comparison
        // below relies on. A failed ASSERT leaves only this helper, so the tables passed in later
        // calls are still checked.
        ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << "input: \"" << c.input << "\"";
        if (parsed) {
            EXPECT_EQ(parsed->value, *c.expected) << c.input;
        }
    }
}

// Unsigned types take no sign at all, so even "+1" and "-0" fail, while signed types accept one
// leading sign. The limits are tested from both sides: 4294967295 fits 32 bits and 4294967296 does
// not. "- 1" fails because its first word is the sign alone.
TEST(Tokenizer, NumbersMustFillTheWordAndFitTheWidth) {
    const NumberCase<std::uint32_t> u32[] = {
        {"0", 0u},       {"007", 7u},      {"4294967295", 4294967295u}, {"4294967296", {}},
        {"-1", {}},      {"+1", {}},       {"-0", {}},                  {"12a", {}},
        {"1.5", {}},     {"", {}},         {"x", {}},                   {"1 rest", 1u},
    };
    const NumberCase<std::uint64_t> u64[] = {
        {"18446744073709551615", UINT64_MAX}, {"18446744073709551616", {}}, {"-5", {}},
    };
    const NumberCase<std::int32_t> i32[] = {
        {"-2147483648", INT32_MIN}, {"2147483647", INT32_MAX}, {"2147483648", {}},
        {"+7", 7},                  {"-0", 0},                 {"-", {}},
        {"+", {}},                  {"+-1", {}},               {"-+1", {}},
        {"--1", {}},                {"- 1", {}},               {"1-", {}},
    };
    // The same digits are valid only with the minus sign, as the negative range reaches one
    // further than the positive.
    const NumberCase<std::int64_t> i64[] = {
        {"-9223372036854775808", INT64_MIN}, {"9223372036854775808", {}}, {"+20", 20}, {"-20", -20},
    };
    expect_numbers(u32);
    expect_numbers(u64);
    expect_numbers(i32);
    expect_numbers(i64);
    EXPECT_EQ(number_token<std::uint32_t>("12 34")->rest, "34");
}

// The text in front of the keyword is trimmed at its ends but keeps its inner blanks, and it may
// be empty.
TEST(Tokenizer, TextUntilKeywordStopsInFrontOfIt) {
    const auto name = text_until_token_tag("Clear   Hash  value 5", "value");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->value, "Clear   Hash");
    // The keyword is left in the rest, so a caller has to read it before it can reach the 5.
    EXPECT_EQ(token(name->rest)->value, "value");

    const auto empty = text_until_token_tag("value 5", "value");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->value, "");
    EXPECT_EQ(token(empty->rest)->value, "value");

    // Only a whole word counts, and the keyword must come.
    EXPECT_FALSE(text_until_token_tag("values 5", "value"));
    EXPECT_FALSE(text_until_token_tag("Clear Hash", "value"));
    EXPECT_FALSE(text_until_token_tag("", "value"));
    // A word that cannot be read stops the search.
    EXPECT_FALSE(text_until_token_tag("a\xC2\xA0" "b value 5", "value"));
}

// One search asked again from every point of a line, in increasing and in
// decreasing order, answers as a fresh search from that point does; points
// inside words, inside runs of blanks and past words that cannot be read
// included.
TEST(Tokenizer, RememberedSearchAnswersAsAFreshOne) {
    // In "xtype" the keyword is only part of a word, but a search starting at its "t" sees the
    // whole word "type". An answer remembered from an earlier start would skip to the later "type"
    // and be wrong there. Likewise "y\rtype" blocks a search from its start, yet not one that
    // begins after the carriage return.
    const std::string_view lines[] = {
        "a xtype  b\ttype c type",
        "  name  x type",
        "type",
        "a b c",
        "a \xC2\xA0 type b",
        "x y\rtype z type",
        "",
    };
    for (const std::string_view line : lines) {
        for (const bool forwards : {true, false}) {
            // One object serves all starting points of a line in one direction; each line and
            // direction gets its own.
            TokenTagSearch search("type");
            // The end of the line is included, so the empty input is asked about as well.
            for (std::size_t i = 0; i <= line.size(); ++i) {
                // Going forwards the input shrinks from the full line to nothing; going backwards
                // it grows from nothing to the full line.
                const std::string_view input = line.substr(forwards ? i : line.size() - i);
                SCOPED_TRACE(testing::Message() << '"' << line << "\" from \"" << input << '"');
                const auto expected = TokenTagSearch("type").text_until(input);
                const auto remembered = search.text_until(input);
                ASSERT_EQ(remembered.has_value(), expected.has_value());
                if (expected) {
                    // The text passed over, trimmed.
                    const std::size_t passed = static_cast<std::size_t>(expected->rest.data() - input.data());
                    // Checks the fresh answer independently, so that two equally wrong answers do
                    // not pass. From the start of "  name  x type" the value is "name  x".
                    EXPECT_EQ(expected->value, trim_unicode_whitespace(input.substr(0, passed)));
                    EXPECT_EQ(remembered->value, expected->value);
                    // Comparing addresses shows that both rests begin at the same place in the
                    // line, not merely that their text is equal.
                    EXPECT_EQ(remembered->rest.data(), expected->rest.data());
                    EXPECT_EQ(remembered->rest.size(), expected->rest.size());
                }
            }
        }
    }
}

// Everything after the keyword becomes the value, trimmed at both ends with inner blanks kept, so
// nothing is left to read. A keyword with nothing after it succeeds with an empty value.
TEST(Tokenizer, KeywordThenRestOfLine) {
    const auto rest = token_tag_rest("string  hello   world  ", "string");
    ASSERT_TRUE(rest);
    EXPECT_EQ(rest->value, "hello   world");
    EXPECT_EQ(rest->rest, "");
    EXPECT_EQ(token_tag_rest("string", "string")->value, "");
    EXPECT_FALSE(token_tag_rest("strings x", "string"));
}

}  // namespace
