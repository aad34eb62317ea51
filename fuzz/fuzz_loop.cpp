// libFuzzer target: the whole command loop over arbitrary bytes, read line
// by line as from standard input, with one engine for the whole run.
// Nothing is expected of the answers; a crash, a hang (the run's -timeout)
// or a sanitizer report is a finding. Standard output goes to /dev/null, so
// the answers do not flood the run; the loop's error lines still go to
// standard error, which fuzz/run.sh closes for this target
// (-close_fd_mask=2).
//
// A few commands are bounded before the loop sees them, so that no input
// runs into the timeout or the memory limit by design: every `go` searches
// at most a few thousand nodes (its clock, `infinite` and `ponder` are
// dropped, its move list, mate and depth kept) or counts perft at most a few
// plies deep, `bench` searches to depth 1,
// `setoption name Hash` asks for at most a few megabytes and `Threads` for
// at most two, and `Debug Log File` writes to /dev/null. Everything
// else, lines that do not parse included, reaches the loop unchanged.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <variant>

#include "board/board.hpp"
#include "engine.hpp"
#include "uci.hpp"
#include "parsing/parsing.hpp"
#include "uci_message.hpp"
#include "util/utf8.hpp"

namespace {

using quillmere_uci::UCIMessage;

constexpr std::uint64_t MAX_NODES = 3000;
constexpr std::uint32_t MAX_DEPTH = 4;
constexpr std::uint32_t MAX_PERFT_DEPTH = 3;
constexpr std::uint64_t MAX_HASH_MB = 4;
constexpr std::uint64_t MAX_THREADS = 2;

quillmere_engine::Engine* engine = nullptr;

// The line as the loop should see it.
std::string bounded(const std::string& line) {
    if (!quillmere_core::util::is_valid_utf8(line)) {
        return line;
    }
    auto parsed = quillmere_uci::parse_uci_message(line);
    if (!parsed) {
        return line;
    }
    UCIMessage message = *parsed;
    bool changed = false;
    std::visit(
        [&](auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, UCIMessage::Go>) {
                quillmere_uci::UCISearchControl control = value.search_control.value_or(quillmere_uci::UCISearchControl{});
                control.nodes = std::min(control.nodes.value_or(MAX_NODES), MAX_NODES);
                if (control.depth) {
                    control.depth = std::min(*control.depth, MAX_DEPTH);
                }
                value.search_control = control;
                value.time_control.reset();
                value.ponder = false;
                if (value.perft) {
                    value.perft = std::min(*value.perft, MAX_PERFT_DEPTH);
                }
                changed = true;
            } else if constexpr (std::is_same_v<T, UCIMessage::Bench>) {
                value.depth = 1;
                changed = true;
            } else if constexpr (std::is_same_v<T, UCIMessage::SetOption>) {
                // The debug log is written, but to /dev/null only.
                std::string name = value.name;
                std::transform(name.begin(), name.end(), name.begin(),
                               [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
                if (name == "debug log file" && value.value && !value.value->empty() && *value.value != "<empty>") {
                    value.value = "/dev/null";
                    changed = true;
                    return;
                }
                const std::uint64_t most = value.name == "Hash" ? MAX_HASH_MB : value.name == "Threads" ? MAX_THREADS : 0;
                if (most != 0 && value.value) {
                    const auto& text = *value.value;
                    const bool digits = !text.empty() && text.size() < 19 &&
                                        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
                    if (digits && std::stoull(text) > most) {
                        value.value = std::to_string(most);
                        changed = true;
                    }
                }
            }
        },
        message.value);
    return changed ? quillmere_uci::to_string(message) : line;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
        ::dup2(null, STDOUT_FILENO);
        ::close(null);
    }
    static quillmere_engine::Engine the_engine;
    engine = &the_engine;
    (void)engine->set_tt_size(1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream raw(std::string(reinterpret_cast<const char*>(data), size));
    std::string input_text;
    std::string line;
    while (std::getline(raw, line)) {
        input_text += bounded(line);
        input_text += '\n';
    }
    std::istringstream input(input_text);
    quillmere_uci::main_loop(input, *engine);
    // The input's searches end before the next input starts: taking the
    // engine's tables waits for the search that holds them.
    engine->abort_search();
    (void)engine->get_tt_entry(quillmere_core::board::Board::starting_position());
    return 0;
}
