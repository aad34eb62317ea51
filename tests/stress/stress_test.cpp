// Drives the real binary with thousands of random but well-formed command
// sequences, each against a fresh engine process, several engines at a
// time, and checks everything it prints against a model of the engine:
//
// - The command loop handles the commands in the order they came (only
//   `stop` and `quit` act at once), so its own lines and its messages on
//   standard error follow the commands: the answers to isready, d, ttentry,
//   getpv, go perft and the console commands, the refusals of positions,
//   options and go values, and the "bestmove 0000" of a go on a refused
//   position.
// - The searches run one at a time in the order of their gos, and their
//   info and bestmove lines come between the loop's lines wherever they
//   happen to be written. Every search prints one bestmove, also when quit
//   or the end of input comes during it; the engine then exits with 0.
// - Each search's lines fit its go and the options of the moment: legal
//   lines from the root moves it searches (searchmoves), no iteration
//   beyond its depth, the MultiPV lines of each iteration best first with
//   moves of their own, a final line whose PV starts with the bestmove,
//   a ponder move only with Ponder on. A root without moves gets no line
//   and "bestmove 0000".
// - A search with no limit of its own, and a pondering one before
//   ponderhit, prints its bestmove only after the command that ends it has
//   been sent (a `go mate N` alone may end on proving that mate).
//
// What timing decides is left open: how deep a timed search gets, which
// move it plays, when a limited search ends, which commands it overlaps.
//
// Every sequence has a seed of its own and is printed in full when it
// fails. QUILLMERE_STRESS_SEED=S QUILLMERE_STRESS_COUNT=1 runs the sequence
// of seed S alone; QUILLMERE_STRESS_SECONDS bounds the run.

#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "checker.hpp"
#include "driver.hpp"
#include "generator.hpp"
#include "sequence.hpp"

namespace {

using namespace quillmere_stress;

constexpr unsigned WORKERS = 4;
constexpr std::size_t MAX_FAILURES = 3;

std::string report(std::uint64_t seed, const std::vector<Step>& steps, const Transcript& run,
                   const std::vector<std::string>& problems) {
    constexpr std::size_t MOST_LINES = 400;
    std::string text = "sequence seed " + std::to_string(seed) + " (QUILLMERE_STRESS_SEED=" + std::to_string(seed) +
                       " QUILLMERE_STRESS_COUNT=1 to run it alone)\nproblems:\n";
    for (const auto& problem : problems) {
        text += "  " + problem + "\n";
    }
    text += "sequence:\n";
    for (const auto& step : steps) {
        text += "  " + to_string(step) + "\n";
    }
    text += "standard output (after how many steps each line was read):\n";
    for (std::size_t i = 0; i < std::min(run.output.size(), MOST_LINES); ++i) {
        text += "  " + std::to_string(run.steps_done[i]) + "| " + run.output[i] + "\n";
    }
    text += "standard error:\n";
    const auto errors = lines_of(run.errors);
    for (std::size_t i = 0; i < std::min(errors.size(), MOST_LINES); ++i) {
        text += "  " + errors[i] + "\n";
    }
    return text;
}

}  // namespace

TEST(ThreadedStress, RandomCommandSequencesThroughTheBinary) {
    const Settings s = settings();
    std::cout << "stress seed " << s.seed << ": up to " << s.count << " sequences in " << s.budget.count() << " s"
              << std::endl;
    const auto start = Clock::now();
    std::atomic<unsigned> next{0};
    std::atomic<unsigned> finished{0};
    std::atomic<std::size_t> commands{0};
    std::atomic<std::size_t> searches{0};
    std::mutex failures_mutex;
    std::vector<std::string> failures;
    Tally tally;

    auto worker = [&] {
        while (Clock::now() < start + s.budget) {
            {
                std::lock_guard lock(failures_mutex);
                if (failures.size() >= MAX_FAILURES) {
                    return;
                }
            }
            const unsigned index = next++;
            if (index >= s.count) {
                return;
            }
            const std::uint64_t seed = s.seed + index;
            const auto steps = Generator(seed).sequence();
            const Transcript result = drive(steps, s);
            Checker checker(result, steps);
            const auto problems = checker.problems();
            checker.count(tally);
            if (!problems.empty()) {
                std::lock_guard lock(failures_mutex);
                failures.push_back(report(seed, steps, result, problems));
            }
            for (const auto& step : steps) {
                commands += step.kind == Step::Kind::Send;
                searches += step.kind == Step::Kind::Send && is_go(step.line);
            }
            ++finished;
        }
    };
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < WORKERS; ++i) {
        workers.emplace_back(worker);
    }
    for (auto& w : workers) {
        w.join();
    }
    std::cout << finished << " sequences, " << commands << " commands, " << searches << " gos in "
              << in_ms(Clock::now() - start) << "; of the gos " << tally.text() << std::endl;
    for (const auto& failure : failures) {
        ADD_FAILURE() << failure;
    }
    EXPECT_GT(finished.load(), 0u);
}
