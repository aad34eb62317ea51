#include "uci_options.hpp"

#include <algorithm>
#include <cstdio>

#include "parsing/utils.hpp"
#include "util/output.hpp"
#include "util/utf8.hpp"

namespace quillmere_uci {

namespace {

using quillmere_core::util::write_error_line;
using quillmere_core::util::write_line;
using quillmere_engine::Engine;

// The defaults are those of the state each option sets.
const LoopOptions LOOP_DEFAULTS;
const quillmere_engine::SearchLimits& SEARCH_DEFAULTS = LOOP_DEFAULTS.search;

// Loads the tables of the folders in `value` (none: "" or "<empty>", as a
// GUI may send the default), replacing those loaded before. What went wrong
// goes to standard error, then the count of tables loaded to standard output.
void load_tablebases(OptionTarget& target, const std::optional<std::string>& value) {
    const std::string path = value && *value != "<empty>" ? *value : std::string();
    const auto loaded = target.engine.load_tablebases(path);
    for (const std::string& error : loaded.errors) {
        write_error_line(error);
    }
    write_line("info string Found " + std::to_string(loaded.tables) + " tablebases");
}

// The built-in network, as EvalFile names it.
constexpr std::string_view EMBEDDED_NETWORK = "<embedded>";

// Loads the network file `value` names (none: "" or "<embedded>", the
// built-in network). A file that is not sound is refused on standard error
// and the network in use stays; a network loaded is described.
void load_network(OptionTarget& target, const std::optional<std::string>& value) {
    const bool embedded = !value || value->empty() || *value == EMBEDDED_NETWORK;
    if (const auto error = target.engine.load_network(embedded ? std::nullopt : value)) {
        write_error_line(*error);
        return;
    }
    write_line("info string Network " + (embedded ? std::string(EMBEDDED_NETWORK) : *value) + " loaded: " +
               target.engine.network().description());
}

// Appends the conversation to the file from now on (none: "" or "<empty>",
// as a GUI may send the default); a file that cannot be opened is refused on
// standard error and the log before is kept.
void set_debug_log(OptionTarget&, const std::optional<std::string>& value) {
    const std::string path = value && *value != "<empty>" ? *value : std::string();
    if (const auto error = quillmere_core::util::set_conversation_log(path)) {
        write_error_line(*error);
    }
}

const std::vector<Option> OPTIONS = {
    {"Hash",
     Option::Spin{Engine::DEFAULT_TT_MEGABYTES, 1, 131072,
                  [](OptionTarget& t, std::uint64_t megabytes) {
                      if (const auto error = t.engine.set_tt_size(megabytes)) {
                          write_error_line(error->text());
                      }
                  }},
     true},
    {"Threads", Option::Spin{1, 1, Engine::MAX_THREADS, [](OptionTarget& t, std::uint64_t n) { t.engine.set_threads(n); }}},
    {"MultiPV", Option::Spin{SEARCH_DEFAULTS.multipv, 1, 256,
                             [](OptionTarget& t, std::uint64_t lines) {
                                 t.loop.search.multipv = static_cast<std::uint32_t>(lines);
                             }}},
    {"Ponder", Option::Check{LOOP_DEFAULTS.ponder, [](OptionTarget& t, bool on) { t.loop.ponder = on; }}},
    {"Move Overhead",
     Option::Spin{std::chrono::duration_cast<std::chrono::milliseconds>(SEARCH_DEFAULTS.move_overhead).count(), 0, 5000,
                  [](OptionTarget& t, std::uint64_t ms) {
                      t.loop.search.move_overhead = std::chrono::milliseconds(ms);
                  }}},
    {"Clear Hash", Option::Button{[](OptionTarget& t) { t.engine.clear_tables(); }}},
    {"UCI_Chess960", Option::Check{LOOP_DEFAULTS.chess960, [](OptionTarget& t, bool on) { t.loop.chess960 = on; }}},
    // The Syzygy tablebases: the folders of the tables, separated by ':'
    // (setting it loads them), the depth a node needs left to be probed,
    // whether the 50-move rule counts, and the most pieces a probed position
    // may have.
    {"SyzygyPath", Option::String{"", load_tablebases}},
    {"SyzygyProbeDepth", Option::Spin{SEARCH_DEFAULTS.tablebase.probe_depth, 1, 100,
                                      [](OptionTarget& t, std::uint64_t depth) {
                                          t.loop.search.tablebase.probe_depth = static_cast<std::uint32_t>(depth);
                                      }}},
    {"Syzygy50MoveRule", Option::Check{SEARCH_DEFAULTS.tablebase.rule50,
                                       [](OptionTarget& t, bool on) { t.loop.search.tablebase.rule50 = on; }}},
    {"SyzygyProbeLimit", Option::Spin{SEARCH_DEFAULTS.tablebase.probe_limit, 0, 7,
                                      [](OptionTarget& t, std::uint64_t pieces) {
                                          t.loop.search.tablebase.probe_limit = static_cast<std::uint32_t>(pieces);
                                      }}},
    // The learned evaluation: whether the searches use the network, and the
    // file it comes from.
    {"UseNNUE", Option::Check{false, [](OptionTarget& t, bool on) { t.engine.set_use_network(on); }}},
    {"EvalFile", Option::String{EMBEDDED_NETWORK, load_network}},
    // The win/draw/loss chances of each score.
    // Playing people: a rating to play at (with UCI_LimitStrength on) or a
    // Skill Level below 20 on the same scale, and the win/draw/loss chances
    // of each score.
    {"UCI_LimitStrength", Option::Check{LOOP_DEFAULTS.strength.limit,
                                        [](OptionTarget& t, bool on) { t.loop.strength.limit = on; }}},
    {"UCI_Elo", Option::Spin{LOOP_DEFAULTS.strength.elo, Strength::ELO_MIN, Strength::ELO_MAX,
                             [](OptionTarget& t, std::uint64_t elo) {
                                 t.loop.strength.elo = static_cast<std::int64_t>(elo);
                             }}},
    {"Skill Level", Option::Spin{LOOP_DEFAULTS.strength.skill, 0, Strength::SKILL_MAX,
                                 [](OptionTarget& t, std::uint64_t level) {
                                     t.loop.strength.skill = static_cast<std::int64_t>(level);
                                 }}},
    {"UCI_ShowWDL", Option::Check{LOOP_DEFAULTS.show_wdl, [](OptionTarget& t, bool on) { t.loop.show_wdl = on; }}},
    // What GUIs send when the engine offers them: whether the engine
    // analyses rather than plays, and who the opponent is. Both are read
    // and change nothing (the debug log shows them).
    {"UCI_AnalyseMode", Option::Check{false, [](OptionTarget&, bool) {}}},
    {"UCI_Opponent", Option::String{"", [](OptionTarget&, const std::optional<std::string>&) {}}},
    // Every line read and written, appended to this file (none: "" or
    // "<empty>").
    {"Debug Log File", Option::String{"", set_debug_log}},
};

// Decimal digits with an optional leading "+", fitting a machine word.
std::optional<std::uint64_t> parse_unsigned(std::string_view text) {
    if (text.starts_with('+')) {
        text.remove_prefix(1);
    }
    return parsing::parse_integer<std::uint64_t>(text);
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::span<const Option> options() { return OPTIONS; }

UCIOptionConfig Option::declaration() const {
    const std::string owned_name(name);
    return std::visit(
        [&](const auto& k) -> UCIOptionConfig {
            using K = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<K, Spin>) {
                return {UCIOptionConfig::Spin{owned_name, k.default_value, k.min, k.max}};
            } else if constexpr (std::is_same_v<K, Check>) {
                return {UCIOptionConfig::Check{owned_name, k.default_value}};
            } else if constexpr (std::is_same_v<K, Button>) {
                return {UCIOptionConfig::Button{owned_name}};
            } else {
                return {UCIOptionConfig::String{owned_name, std::string(k.default_value)}};
            }
        },
        kind);
}

bool Option::named(std::string_view given) const {
    if (exact_case) {
        return given == name;
    }
    return given.size() == name.size() &&
           std::equal(name.begin(), name.end(), given.begin(), [](char a, char b) { return lower(a) == lower(b); });
}

std::vector<UCIOptionConfig> option_declarations() {
    std::vector<UCIOptionConfig> declarations;
    for (const Option& option : options()) {
        declarations.push_back(option.declaration());
    }
    return declarations;
}

void set_option(OptionTarget& target, std::string_view name, const std::optional<std::string>& value) {
    const auto found = std::find_if(OPTIONS.begin(), OPTIONS.end(), [&](const Option& o) { return o.named(name); });
    if (found == OPTIONS.end()) {
        return;
    }
    std::visit(
        [&](const auto& k) {
            using K = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<K, Option::Spin>) {
                if (const auto number = read_spin(found->name, k, value)) {
                    k.apply(target, *number);
                }
            } else if constexpr (std::is_same_v<K, Option::Check>) {
                if (const auto on = read_check(value)) {
                    k.apply(target, *on);
                }
            } else if constexpr (std::is_same_v<K, Option::Button>) {
                k.apply(target);
            } else {
                k.apply(target, value);
            }
        },
        found->kind);
}

std::optional<std::uint64_t> read_spin(std::string_view name, const Option::Spin& spin,
                                       const std::optional<std::string>& value) {
    if (!value) {
        write_error_line("Could not parse None as usize");
        return std::nullopt;
    }
    const auto number = parse_unsigned(*value);
    if (!number) {
        write_error_line("Could not parse Some(" + quoted(*value) + ") as usize");
        return std::nullopt;
    }
    if (*number < static_cast<std::uint64_t>(spin.min) || *number > static_cast<std::uint64_t>(spin.max)) {
        write_error_line("Invalid value for " + std::string(name) + ": " + std::to_string(*number) +
                         " (min=" + std::to_string(spin.min) + ", max=" + std::to_string(spin.max) + ")");
        return std::nullopt;
    }
    return number;
}

std::optional<bool> read_check(const std::optional<std::string>& value) {
    if (!value) {
        write_error_line("Could not parse None as bool");
        return std::nullopt;
    }
    // Case-sensitive and without trimming: "True" or "true " is reported as unreadable.
    if (*value == "true" || *value == "false") {
        return *value == "true";
    }
    write_error_line("Could not parse Some(" + quoted(*value) + ") as bool");
    return std::nullopt;
}

std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (std::size_t pos = 0; pos < text.size();) {
        // Remembers where the character begins, because decode_utf8 moves pos past it. The loop
        // ends only because pos advances on each pass.
        const std::size_t start = pos;
        const char32_t c = quillmere_core::util::decode_utf8(text, pos);
        switch (c) {
            case U'"': out += "\\\""; break;
            case U'\\': out += "\\\\"; break;
            case U'\t': out += "\\t"; break;
            case U'\n': out += "\\n"; break;
            case U'\r': out += "\\r"; break;
            default:
                if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xAD || (c >= 0x200B && c <= 0x200F) ||
                    (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064) || c == 0xFEFF) {
                    char hex[16];
                    std::snprintf(hex, sizeof hex, "\\u{%x}", static_cast<unsigned>(c));
                    out += hex;
                } else {
                    // Copies the original bytes rather than encoding c again, so a multi-byte
                    // character comes through unchanged.
                    out += text.substr(start, pos - start);
                }
        }
    }
    return out + "\"";
}

}  // namespace quillmere_uci
