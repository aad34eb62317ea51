/*
 * Writes an option declaration as the text that follows "option " in the engine's reply to `uci`.
 * The name and type come first, then whichever of the default, limits and choices the option's
 * kind has and that are set.
 */
#include "uci_option_config.hpp"


namespace quillmere_uci {

namespace {

// The result is a view of the argument or of the constant, so the argument must outlive it; the
// callers here append it at once.
std::string_view text_for_declaration(const std::string& text) {
    return text.empty() ? UCIOptionConfig::EMPTY_TEXT : std::string_view(text);
}

}  // namespace

const std::string& UCIOptionConfig::name() const {
    // The lambda's return type is spelled out because a deduced one would copy the name and leave
    // a dangling reference. Every kind needs a `name` field for this to compile.
    return std::visit([](const auto& kind) -> const std::string& { return kind.name; }, value);
}

std::string to_string(const UCIOptionConfig& option) {
    std::string text = "name " + option.name() + " type ";
    const auto append_default_text = [&text](const std::optional<std::string>& default_value) {
        // An unset default writes nothing, while an empty one writes " default <empty>".
        if (default_value) {
            text += " default ";
            text += text_for_declaration(*default_value);
        }
    };
    const auto append_number = [&text](std::string_view key, std::optional<std::int64_t> number) {
        if (number) {
            text += key;
            text += std::to_string(*number);
        }
    };
    // Unlike a visit, this chain compiles even when a kind has no branch; a new kind needs one
    // here, or its line ends after "type ".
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
