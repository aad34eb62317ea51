// libFuzzer target: the whole command loop over arbitrary bytes, read line
// by line as from standard input. Nothing is expected of the answers; a
// crash, a hang (the run's -timeout) or a sanitizer report is a finding.
// Standard output goes to /dev/null, so the answers do not flood the run;
// the loop's error lines still go to standard error, which fuzz/run.sh
// closes for this target (-close_fd_mask=2).
//
// When the loop takes the search engine (main_loop(input, engine)), this
// target needs:
// - one engine for the whole run, created in LLVMFuzzerInitialize with a
//   small hash table, passed where run_loop calls main_loop;
// - bounded searches: `go` without limits, `go infinite` and `go ponder`
//   search until `stop`, and `bench` without a depth searches 50 positions;
//   rewrite those lines before the loop sees them (parse each line, give a
//   `go` a small node or depth limit and drop its infinite and ponder, give
//   `bench` depth 1) so that no input runs into the timeout by design;
// - no search left running when an input ends: end each input with "stop"
//   and wait until the engine's search thread has released its tables (for
//   example with a call that takes the engine's lock, such as a hash
//   resize) before the next input starts, or a search of one input would
//   overlap the next and report on another board;
// - a `setoption name Hash value N` bounded in the rewriting too, since the
//   fuzzer's memory limit would count a large table as an out-of-memory
//   finding.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "uci.hpp"

namespace {

void run_loop(std::istream& input) { quillmere_uci::main_loop(input); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
        ::dup2(null, STDOUT_FILENO);
        ::close(null);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream input(std::string(reinterpret_cast<const char*>(data), size));
    run_loop(input);
    return 0;
}
