/*
 * Builds option declarations from the words of an `option` line and writes them back as text. The
 * type word picks one alternative of the variant, and each alternative keeps just the parts it can
 * use. Texts pass through a pair of helpers that swap the empty string and its written form
 * "<empty>", one on the way in and the other on the way out, so an empty text stays visible on the
 * line and distinct from a missing one.
 */
#include "uci_option_config.hpp"

#include "parsing/utils.hpp"

namespace quillmere_uci {

namespace {

// How a GUI spells the empty text in a declaration.
constexpr std::string_view EMPTY_TEXT = "<empty>";

// Only an exact match is replaced; "<empty> x" is kept as it stands.
std::string text_from_declaration(std::string_view text) {
    return text == EMPTY_TEXT ? std::string() : std::string(text);
}

// The result may view the argument's own characters, so the string passed in must outlive it. The
// callers here append it at once.
std::string_view text_for_declaration(const std::string& text) {
    return text.empty() ? EMPTY_TEXT : std::string_view(text);
}

// Keeps a missing default missing, while a default of "<empty>" becomes a present, empty string.
std::optional<std::string> optional_text(std::optional<std::string_view> text) {
    if (!text) {
        return std::nullopt;
    }
    return text_from_declaration(*text);
}

}  // namespace

const std::string& UCIOptionConfig::name() const {
    // The explicit return type matters: without it the lambda would return a copy, and this
    // function would hand out a reference to a temporary. It also requires each kind to have a
    // `name` member.
    return std::visit([](const auto& kind) -> const std::string& { return kind.name; }, value);
}

std::optional<UCIOptionConfig> UCIOptionConfig::from_raw(std::string_view name, std::string_view type_word,
                                                         std::optional<std::string_view> default_text,
                                                         std::optional<std::int64_t> min,
                                                         std::optional<std::int64_t> max,
                                                         std::span<const std::string_view> var_texts) {
    std::string owned_name(name);
    if (type_word == "check") {
        std::optional<bool> default_value;
        // Comparing an absent optional with a word gives false, so a missing default and any other
        // spelling, such as "True", both leave the default unset.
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
            // The number is not compared with min and max; all three are stored as given.
            default_value = parsing::parse_integer<std::int64_t>(*default_text);
        }
        return UCIOptionConfig{Spin{std::move(owned_name), default_value, min, max}};
    }
    if (type_word == "combo") {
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

std::string to_string(const UCIOptionConfig& option) {
    std::string text = "name " + option.name() + " type ";
    // Writes nothing for an absent default, but " default <empty>" for an empty one.
    const auto append_default_text = [&text](const std::optional<std::string>& default_value) {
        if (default_value) {
            text += " default ";
            text += text_for_declaration(*default_value);
        }
    };
    // The key carries its own blanks on both sides, so a skipped number leaves no gap: a Spin with
    // only a max of 8 ends in "type spin max 8".
    const auto append_number = [&text](std::string_view key, std::optional<std::int64_t> number) {
        if (number) {
            text += key;
            text += std::to_string(*number);
        }
    };
    // The branches must cover every kind in the variant. One without a branch would still compile,
    // and its text would break off after "type ".
    if (const auto* check = std::get_if<UCIOptionConfig::Check>(&option.value)) {
        text += "check";
        if (check->default_value) {
            text += *check->default_value ? " default true" : " default false";
        }
    } else if (const auto* spin = std::get_if<UCIOptionConfig::Spin>(&option.value)) {
        text += "spin";
        append_number(" default ", spin->default_value);
        append_number(" min ", spin->min);
        append_number(" max ", spin->max);
    } else if (const auto* combo = std::get_if<UCIOptionConfig::Combo>(&option.value)) {
        text += "combo";
        append_default_text(combo->default_value);
        for (const std::string& var : combo->vars) {
            text += " var ";
            text += text_for_declaration(var);
        }
    } else if (std::holds_alternative<UCIOptionConfig::Button>(option.value)) {
        text += "button";
    } else if (const auto* string = std::get_if<UCIOptionConfig::String>(&option.value)) {
        text += "string";
        append_default_text(string->default_value);
    }
    return text;
}

}  // namespace quillmere_uci
