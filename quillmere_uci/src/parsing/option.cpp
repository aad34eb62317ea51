/*
 * Turns the text of an option declaration into a typed UCIOptionConfig. option_body_in_line reads
 * name, type, default, min, max and var in that fixed order, keeping views into the input and
 * moving rest past each part it takes. option_config then copies those views into the config that
 * the type word calls for. Name and type are required; the other parts may be missing.
 */
#include "parsing/option.hpp"

#include <array>
#include <cstdint>
#include <vector>

#include "util/utf8.hpp"

namespace quillmere_uci::parsing {

namespace {

// The word EMPTY_TEXT stands for an empty text in a declaration; any other text is copied as it
// is.
std::string text_from_declaration(std::string_view text) {
    return text == UCIOptionConfig::EMPTY_TEXT ? std::string() : std::string(text);
}

// Keeps two cases apart: no default at all gives nullopt, while a default declared as EMPTY_TEXT
// gives an empty string.
std::optional<std::string> optional_text(std::optional<std::string_view> text) {
    if (!text) {
        return std::nullopt;
    }
    return text_from_declaration(*text);
}

}  // namespace

// Fails only for an unknown type word. Parts that do not belong to the type are dropped without
// complaint: min and max count for a spin alone, var_texts for a combo alone.
std::optional<UCIOptionConfig> option_config(std::string_view name, std::string_view type_word,
                                             std::optional<std::string_view> default_text,
                                             std::optional<std::int64_t> min, std::optional<std::int64_t> max,
                                             std::span<const std::string_view> var_texts) {
    using Check = UCIOptionConfig::Check;
    using Spin = UCIOptionConfig::Spin;
    using Combo = UCIOptionConfig::Combo;
    using Button = UCIOptionConfig::Button;
    using String = UCIOptionConfig::String;
    // Copied once here and moved in whichever branch matches. Each branch returns, so it is never
    // used after the move.
    std::string owned_name(name);
    if (type_word == "check") {
        std::optional<bool> default_value;
        // A missing optional compares unequal to any text, so it needs no test of its own.
        // Anything but the exact words "true" and "false" leaves the default unset, and the option
        // is still made.
        if (default_text == "true") {
            default_value = true;
        } else if (default_text == "false") {
            default_value = false;
        }
        return UCIOptionConfig{Check{std::move(owned_name), default_value}};
    }
    if (type_word == "spin") {
        std::optional<std::int64_t> default_value;
        if (default_text) {
            default_value = parse_integer<std::int64_t>(*default_text);
        }
        return UCIOptionConfig{Spin{std::move(owned_name), default_value, min, max}};
    }
    if (type_word == "combo") {
        // The choices keep their declared order, and repeated ones are kept too.
        std::vector<std::string> vars;
        vars.reserve(var_texts.size());
        for (const std::string_view var : var_texts) {
            vars.push_back(text_from_declaration(var));
        }
        return UCIOptionConfig{Combo{std::move(owned_name), optional_text(default_text), std::move(vars)}};
    }
    if (type_word == "button") {
        return UCIOptionConfig{Button{std::move(owned_name)}};
    }
    if (type_word == "string") {
        return UCIOptionConfig{String{std::move(owned_name), optional_text(default_text)}};
    }
    return std::nullopt;
}

namespace {

using quillmere_core::util::trim_unicode_whitespace;

// Each word needs a branch in option_config. One added only here would be read as a type and then
// make the whole declaration fail.
constexpr std::array<std::string_view, 5> TYPE_WORDS{"check", "spin", "combo", "string", "button"};

ParseResult<std::string_view> type_word(std::string_view input) {
    for (const std::string_view word : TYPE_WORDS) {
        if (auto tag = token_tag(input, word)) {
            return tag;
        }
    }
    return std::nullopt;
}

// The text after "default": up to the first later word "min", else "max",
// else "var", else the rest of the line.
Parsed<std::string_view> default_text(std::string_view input) {
    // The order of the keywords decides, not their place in the line. "16 min 1 max 64" gives
    // "16", but "16 max 64 min 1" gives "16 max 64", because "min" is looked for first.
    for (const std::string_view keyword : {"min", "max", "var"}) {
        if (const auto text = text_until_token_tag(input, keyword)) {
            return *text;
        }
    }
    return Parsed<std::string_view>{input.substr(input.size()), trim_unicode_whitespace(input)};
}

// "min" or "max" and a 64-bit signed number; nothing is taken otherwise.
ParseResult<std::int64_t> bound(std::string_view input, std::string_view keyword) {
    // Keyword and number are taken together or not at all. When the number does not parse, the
    // caller's rest still starts at the keyword, so no later part matches and reading ends there.
    const auto tag = token_tag(input, keyword);
    if (!tag) {
        return std::nullopt;
    }
    return number_token<std::int64_t>(tag->rest);
}

}  // namespace

ParseResult<UCIOptionConfig> option_body(std::string_view input) {
    // A new search for each call; option_body_in_line instead lets its caller supply one.
    TokenTagSearch type_search("type");
    return option_body_in_line(input, type_search);
}

// The search passed in must be one for "type", since the name ends where it stops and that tag is
// read next.
ParseResult<UCIOptionConfig> option_body_in_line(std::string_view input, TokenTagSearch& type_search) {
    const auto name_tag = token_tag(input, "name");
    if (!name_tag) {
        return std::nullopt;
    }
    // Without a later "type" the name would be the rest of the line and the
    // type missing, so the declaration fails either way.
    const auto name = type_search.text_until(name_tag->rest);
    if (!name) {
        return std::nullopt;
    }
    const auto type_tag = token_tag(name->rest, "type");
    if (!type_tag) {
        return std::nullopt;
    }
    const auto type = type_word(type_tag->rest);
    if (!type) {
        return std::nullopt;
    }
    // From here on a missing or unreadable part no longer fails the declaration; it is left out.
    std::string_view rest = type->rest;

    std::optional<std::string_view> default_value;
    if (const auto default_tag = token_tag(rest, "default")) {
        const auto text = default_text(default_tag->rest);
        default_value = text.value;
        rest = text.rest;
    }
    // "min" is tried once, before "max". In "max 10 min 1" without a default only the maximum is
    // taken, and "min 1" goes back unread in rest.
    std::optional<std::int64_t> min;
    if (const auto parsed = bound(rest, "min")) {
        min = parsed->value;
        rest = parsed->rest;
    }
    std::optional<std::int64_t> max;
    if (const auto parsed = bound(rest, "max")) {
        max = parsed->value;
        rest = parsed->rest;
    }
    std::vector<std::string_view> vars;
    // Each choice runs to the next "var" and the last one to the end of the line, so a choice may
    // contain blanks: "var Solid var Very Wild" gives "Solid" and "Very Wild".
    while (const auto var_tag = token_tag(rest, "var")) {
        if (const auto text = text_until_token_tag(var_tag->rest, "var")) {
            vars.push_back(text->value);
            rest = text->rest;
        } else {
            vars.push_back(trim_unicode_whitespace(var_tag->rest));
            // Leaves nothing to read, which ends the loop.
            rest = var_tag->rest.substr(var_tag->rest.size());
        }
    }

    // The five type words all have a branch there, so this succeeds for every type that type_word
    // accepts.
    auto config = option_config(name->value, type->value, default_value, min, max, vars);
    if (!config) {
        return std::nullopt;
    }
    return Parsed<UCIOptionConfig>{rest, std::move(*config)};
}

}  // namespace quillmere_uci::parsing
