/*
 * Checks how option declarations are read, built and written. Whole lines go through the message
 * parser by way of option_of, bare bodies go to parsing::option_body, and parsing::option_config
 * is called directly with parts already split up. The writing test sends its text back through
 * option_of, so reading and writing must agree with each other as well as with the tables.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "parsing/option.hpp"
#include "test_helpers.hpp"

using namespace quillmere_uci;
using quillmere_uci::test_support::payload;
using O = UCIOptionConfig;

namespace {

// Takes a full line including the word "option", not just its body, and returns the configuration
// by value, so nothing refers back to the parsed message.
UCIOptionConfig option_of(std::string_view line) { return payload<UCIMessage::Option>(line).config; }

struct OptionCase {
    std::string_view line;
    // Compared as a whole, so a case pins down the kind of option as well as its fields, including
    // those that must stay absent.
    UCIOptionConfig expected;
};

TEST(OptionParse, ReadsEveryKind) {
    // Spin parts are read in the order default, min, max, so in "min 1 default 5" the default is
    // not picked up. In "default 5 6 max 10" the default text is "5 6", which is no number, yet
    // max is still read. 9223372036854775808 is one above the largest signed 64-bit value and is
    // dropped. The word <empty> stands for an empty string, and so does a "var" with nothing
    // behind it.
    const OptionCase cases[] = {
        {"option name Hash type spin default 32 min 1 max 131072", O{O::Spin{"Hash", 32, 1, 131072}}},
        {"option name Clear Hash type button", O{O::Button{"Clear Hash"}}},
        {"option name Clear Hash type button default x var y", O{O::Button{"Clear Hash"}}},
        {"option name Ponder type check default false", O{O::Check{"Ponder", false}}},
        {"option name Ponder type check default true", O{O::Check{"Ponder", true}}},
        {"option name X type check default yes", O{O::Check{"X", std::nullopt}}},
        {"option name X type check", O{O::Check{"X", std::nullopt}}},
        {"option name Style type combo default Normal var Solid var Normal",
         O{O::Combo{"Style", "Normal", {"Solid", "Normal"}}}},
        {"option name Style type combo var  Very Solid  var Risky",
         O{O::Combo{"Style", std::nullopt, {"Very Solid", "Risky"}}}},
        {"option name S type combo default <empty> var <empty> var var a",
         O{O::Combo{"S", "", {"", "", "a"}}}},
        {"option name X type string default <empty>", O{O::String{"X", ""}}},
        {"option name Book File type string default  /tmp/my book.bin ",
         O{O::String{"Book File", "/tmp/my book.bin"}}},
        {"option name X type string default", O{O::String{"X", ""}}},
        {"option name X type string", O{O::String{"X", std::nullopt}}},
        // Numbers: a default that is no number is dropped; a bound that is
        // no number stops the reading there.
        {"option name X type spin default abc min 1 max 10", O{O::Spin{"X", std::nullopt, 1, 10}}},
        {"option name X type spin default 5 min x max 10", O{O::Spin{"X", 5, std::nullopt, std::nullopt}}},
        {"option name X type spin default -5 min -10 max +10", O{O::Spin{"X", -5, -10, 10}}},
        {"option name X type spin default 5 6 max 10", O{O::Spin{"X", std::nullopt, std::nullopt, 10}}},
        {"option name X type spin max 10", O{O::Spin{"X", std::nullopt, std::nullopt, 10}}},
        {"option name X type spin min 1 default 5", O{O::Spin{"X", std::nullopt, 1, std::nullopt}}},
        {"option name X type spin default 9223372036854775808", O{O::Spin{"X", std::nullopt, {}, {}}}},
        // The default runs up to "min", else "max", else "var".
        {"option name X type string default a var b min 1", O{O::String{"X", "a var b"}}},
        {"option name C type combo default a var b max 2 var c", O{O::Combo{"C", "a var b", {"c"}}}},
        // Spaces inside the name are kept as typed; an empty name is allowed.
        {"option name  Big   Name  type button", O{O::Button{"Big   Name"}}},
        {"option name type button", O{O::Button{""}}},
    };
    for (const OptionCase& c : cases) {
        EXPECT_EQ(option_of(c.line), c.expected) << c.line;
    }
}

TEST(OptionParse, FailsWithoutNameOrKnownType) {
    // These are bodies, the text behind the word "option". Type words match by exact case, so
    // "Spin" is as unknown as "slider", and "types" does not count as "type".
    const std::string_view bodies[] = {
        "", "name X", "name X type", "name X type slider", "name X type Spin", "X type spin",
        "name X types spin", "type spin",
    };
    for (const std::string_view body : bodies) {
        EXPECT_FALSE(parsing::option_body(body)) << body;
        // The same body is tried as a full line too. None of the bodies may contain a command such
        // as "uci", because the message parser skips a keyword whose body fails and would then
        // find that command further on.
        const std::string line = "option " + std::string(body);
        EXPECT_FALSE(parse_uci_message(line)) << line;
    }
}

TEST(OptionConfig, TheWordsOfADeclarationDependOnTheTypeWord) {
    const std::vector<std::string_view> vars{"<empty>", "b"};
    // The arguments are the name, the type word, the default as text, the two bounds and the
    // choices. Turning <empty> into an empty string happens inside this call, for the default and
    // the choices alike.
    const auto combo = parsing::option_config("C", "combo", "<empty>", 1, 2, vars);
    ASSERT_TRUE(combo);
    EXPECT_EQ(*combo, (O{O::Combo{"C", "", {"", "b"}}}));
    // Parts the kind does not use are dropped.
    EXPECT_EQ(parsing::option_config("B", "button", "x", 1, 2, vars), (O{O::Button{"B"}}));
    // The default arrives as text and becomes the number 7 because the type word is "spin". A
    // missing lower bound stays missing instead of turning into zero.
    EXPECT_EQ(parsing::option_config("S", "spin", "7", std::nullopt, 9, vars), (O{O::Spin{"S", 7, std::nullopt, 9}}));
    EXPECT_EQ(parsing::option_config("K", "check", "true", 1, 2, vars), (O{O::Check{"K", true}}));
    EXPECT_EQ(parsing::option_config("T", "string", std::nullopt, 1, 2, vars), (O{O::String{"T", std::nullopt}}));
    // An unknown type word gives no configuration, even when all the other parts are usable. The
    // next check shows that case matters here as well.
    EXPECT_FALSE(parsing::option_config("X", "slider", "1", 1, 2, vars));
    EXPECT_FALSE(parsing::option_config("X", "CHECK", "true", {}, {}, {}));
    EXPECT_EQ(parsing::option_config("Name", "button", {}, {}, {}, {})->name(), "Name");
}

TEST(OptionFormat, WritesDeclarations) {
    // An absent part leaves out its word along with its value, so a Spin with nothing set ends at
    // "type spin". An empty string differs from an absent one: it is written as "default <empty>",
    // and without that word the two could not be told apart when read back.
    const std::pair<UCIOptionConfig, std::string_view> cases[] = {
        {O{O::Spin{"Hash", 32, 1, 131072}}, "option name Hash type spin default 32 min 1 max 131072"},
        {O{O::Spin{"Threads", 1, 1, 1}}, "option name Threads type spin default 1 min 1 max 1"},
        {O{O::Spin{"Contempt", -20, -100, std::nullopt}},
         "option name Contempt type spin default -20 min -100"},
        {O{O::Spin{"S", std::nullopt, std::nullopt, std::nullopt}}, "option name S type spin"},
        {O{O::Check{"Ponder", false}}, "option name Ponder type check default false"},
        {O{O::Check{"Ponder", std::nullopt}}, "option name Ponder type check"},
        {O{O::Combo{"Style", "Normal", {"Solid", "Normal", "Risky"}}},
         "option name Style type combo default Normal var Solid var Normal var Risky"},
        {O{O::Combo{"Style", "", {""}}}, "option name Style type combo default <empty> var <empty>"},
        {O{O::Button{"Clear Hash"}}, "option name Clear Hash type button"},
        {O{O::String{"BookFile", ""}}, "option name BookFile type string default <empty>"},
        {O{O::String{"BookFile", std::nullopt}}, "option name BookFile type string"},
    };
    for (const auto& [config, text] : cases) {
        // The configuration is wrapped in a message because the expected text starts with "option"
        // and option_of needs that word to find the declaration again.
        const UCIMessage message{UCIMessage::Option{config}};
        EXPECT_EQ(to_string(message), text);
        // Every declaration reads back as itself.
        EXPECT_EQ(option_of(text), config) << text;
    }
}

}  // namespace
