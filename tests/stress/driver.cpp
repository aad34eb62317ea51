/*
 * Plays a list of steps into a new engine process and turns its output into a transcript. Output
 * is read during pauses and waits, and once more after input is closed; each line passes through
 * one handler that times readyok, counts bestmoves and notes how many steps were done. The first
 * recorded problem ends the sending, but the remaining output, exit status and errors are still
 * collected.
 */
#include "driver.hpp"

#include "engine_process.hpp"

namespace quillmere_stress {

using quillmere_test::EngineProcess;

Transcript drive(const std::vector<Step>& steps, const Settings& settings) {
    EngineProcess engine(QUILLMERE_BINARY);
    Transcript run;
    const auto deadline = Clock::now() + settings.run_bound;
    std::deque<Clock::time_point> ready_asked;
    std::size_t answered = 0;  // gos read by the engine that get a bestmove
    std::size_t bestmoves = 0;
    std::size_t done = 0;
    bool reading = true;  // no quit sent yet

    auto take = [&](std::string line) {
        // Replies pair with the oldest open isready, and the wait runs until the line is taken
        // here, not until it was printed.
        if (line == "readyok" && !ready_asked.empty()) {
            const auto waited = Clock::now() - ready_asked.front();
            ready_asked.pop_front();
            if (waited > settings.answer_bound) {
                run.problems.push_back("readyok came " + in_ms(waited) + " after isready");
            }
        }
        bestmoves += line.starts_with("bestmove ");
        run.output.push_back(std::move(line));
        run.steps_done.push_back(done);
    };
    // Takes output lines until `finished` holds (true) or until the time or
    // the output runs out (false).
    auto read_until = [&](Clock::time_point until, const std::function<bool()>& finished) {
        while (!finished()) {
            // Rounded up so that a remainder such as 0.4 ms waits 1 ms instead of counting as
            // expired.
            const auto left = std::chrono::ceil<milliseconds>(until - Clock::now());
            if (left.count() <= 0) {
                return false;
            }
            auto line = engine.read_line(left);
            if (!line) {
                return false;
            }
            take(std::move(*line));
        }
        return true;
    };

    for (const Step& step : steps) {
        switch (step.kind) {
            case Step::Kind::Send:
                if (reading && step.line == "isready") {
                    ready_asked.push_back(Clock::now());
                }
                // Steps after quit add nothing: with quit, isready, go depth 1, no bestmove is
                // expected for that go.
                answered += reading && step.answered;
                reading = reading && step.line != "quit";
                engine.send(step.line);
                break;
            case Step::Kind::Pause:
                // The condition never holds, so output is drained for the whole pause.
                read_until(Clock::now() + milliseconds(step.ms), [] { return false; });
                break;
            case Step::Kind::AwaitSearches:
                // Both counts are totals since the start, so bestmoves already taken during
                // earlier pauses count and the wait may end at once.
                if (!read_until(std::min(deadline, Clock::now() + settings.answer_bound),
                                [&] { return bestmoves >= answered; })) {
                    run.problems.push_back("only " + std::to_string(bestmoves) + " bestmoves for " +
                                           std::to_string(answered) + " gos after " + in_ms(settings.answer_bound));
                }
                break;
            case Step::Kind::CloseInput:
                engine.close_input();
                break;
        }
        if (!run.problems.empty()) {
            break;
        }
        // Skipped when a problem broke the loop, so the failing step is not counted as taken.
        done = ++run.steps_taken;
    }
    engine.close_input();
    // Whatever comes now came after every step, and after the end of input.
    done = steps.size() + 1;
    // Reading the rest and waiting for exit share the one deadline; once it has passed, this gives
    // zero, not a negative time.
    const auto left = [&] {
        return std::chrono::ceil<milliseconds>(std::max(deadline - Clock::now(), Clock::duration(0)));
    };
    const std::string rest = engine.read_all_output(left());
    run.output_complete = rest.empty() || rest.back() == '\n';
    for (auto& line : lines_of(rest)) {
        take(std::move(line));
    }
    run.status = engine.wait(left());
    if (!run.status) {
        run.problems.push_back("the engine did not exit within " + in_ms(settings.run_bound));
    }
    run.errors = engine.read_all_errors(milliseconds(1000));
    return run;
}

}  // namespace quillmere_stress
