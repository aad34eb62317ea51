#include <gtest/gtest.h>

#include <set>
#include <string>
#include <variant>

#include "engine.hpp"
#include "uci_options.hpp"

using namespace quillmere_uci;

namespace {

std::string lower(std::string_view name) {
    std::string text(name);
    for (char& c : text) {
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return text;
}

}  // namespace

// Each name is one option whatever its case, and each default lies within
// its range.
TEST(OptionsTable, NamesAreDistinctInAnyCaseAndDefaultsInRange) {
    std::set<std::string> names;
    for (const Option& option : options()) {
        EXPECT_TRUE(names.insert(lower(option.name)).second) << option.name;
        if (const auto* spin = std::get_if<Option::Spin>(&option.kind)) {
            EXPECT_LE(spin->min, spin->default_value) << option.name;
            EXPECT_LE(spin->default_value, spin->max) << option.name;
        }
    }
}

// The default the `uci` answer declares is the state the loop starts in:
// setting every option to its declared default changes nothing.
TEST(OptionsTable, SettingTheDeclaredDefaultsKeepsTheStartingState) {
    quillmere_engine::Engine engine;
    LoopOptions loop;
    OptionTarget target{engine, loop};
    for (const Option& option : options()) {
        if (const auto* spin = std::get_if<Option::Spin>(&option.kind)) {
            set_option(target, option.name, std::to_string(spin->default_value));
        } else if (const auto* check = std::get_if<Option::Check>(&option.kind)) {
            set_option(target, option.name, check->default_value ? "true" : "false");
        }
        EXPECT_EQ(loop, LoopOptions{}) << option.name;
    }
}

// `setoption` finds an option by its name in any case but `Hash`'s, and
// sets what its entry says.
TEST(OptionsTable, SetOptionAppliesTheEntryOfTheName) {
    quillmere_engine::Engine engine;
    LoopOptions loop;
    OptionTarget target{engine, loop};
    set_option(target, "multipv", "3");
    set_option(target, "MOVE OVERHEAD", "40");
    set_option(target, "ponder", "true");
    set_option(target, "uci_chess960", "true");
    set_option(target, "SyzygyProbeDepth", "9");
    set_option(target, "syzygy50moverule", "false");
    set_option(target, "SYZYGYPROBELIMIT", "4");
    EXPECT_EQ(loop.search.multipv, 3u);
    EXPECT_EQ(loop.search.move_overhead, std::chrono::milliseconds(40));
    EXPECT_TRUE(loop.ponder);
    EXPECT_TRUE(loop.chess960);
    EXPECT_EQ(loop.search.tablebase.probe_depth, 9u);
    EXPECT_FALSE(loop.search.tablebase.rule50);
    EXPECT_EQ(loop.search.tablebase.probe_limit, 4u);
    // A value that does not read, or a name that is no option, changes nothing.
    const LoopOptions before = loop;
    set_option(target, "MultiPV", "0");
    set_option(target, "Ponder", "yes");
    set_option(target, "NoSuchOption", "1");
    EXPECT_EQ(loop, before);
}
