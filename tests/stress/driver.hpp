#pragma once

// Runs a sequence through a fresh engine process, as a GUI would, and
// records what the engine printed and when.

#include "sequence.hpp"

namespace quillmere_stress {

// How many sequences run, for how long at most, and the bounds beyond which
// a missing answer counts as a hang. Sanitizer builds run the engine several
// times slower: fewer sequences, wider bounds.
struct Settings {
    std::uint64_t seed;
    unsigned count;
    std::chrono::seconds budget;
    milliseconds answer_bound;  // isready to readyok, a wait for the bestmoves
    milliseconds run_bound;     // one whole sequence, start to exit
};

inline std::uint64_t env_number(const char* name, std::uint64_t fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::strtoull(text, nullptr, 10) : fallback;
}

inline Settings settings() {
    constexpr bool slow = quillmere_test::SLOW_BUILD;
    return Settings{
        env_number("QUILLMERE_STRESS_SEED", std::random_device{}()),
        static_cast<unsigned>(env_number("QUILLMERE_STRESS_COUNT", slow ? 1200 : 2500)),
        std::chrono::seconds(env_number("QUILLMERE_STRESS_SECONDS", slow ? 150 : 75)),
        milliseconds(slow ? 30'000 : 5'000),
        milliseconds(slow ? 120'000 : 30'000),
    };
}

// What the engine did with a sequence.
struct Transcript {
    std::vector<std::string> output;      // standard output, line by line
    std::vector<std::size_t> steps_done;  // per output line: the steps performed before it was read
    bool output_complete = true;          // the output ends with a line end
    std::string errors;                   // standard error
    std::optional<int> status;
    std::size_t steps_taken = 0;          // all of them, unless a hang cut the sequence short
    std::vector<std::string> problems;    // hangs and late answers
};

inline bool is_go(std::string_view line) { return line == "go" || line.starts_with("go "); }

inline std::string in_ms(Clock::duration d) {
    return std::to_string(std::chrono::duration_cast<milliseconds>(d).count()) + " ms";
}

// Sends the steps, waiting where they say, and collects the output.
Transcript drive(const std::vector<Step>& steps, const Settings& settings);

}  // namespace quillmere_stress
