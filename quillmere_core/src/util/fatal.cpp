/*
 * Ends the program on a broken invariant, first handing a replaceable handler the thread name,
 * place and message. The handler sits in one mutex-guarded slot shared by the threads, while the
 * name is kept per thread. The panic hook wraps the handler it finds, so a custom one has to be
 * set before it: set afterwards, it replaces the wrapper and its exit status.
 */
#include "util/fatal.hpp"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace quillmere_core::util {

namespace {

thread_local std::string current_thread_name = "<unnamed>";

std::mutex& handler_mutex() {
    static std::mutex mutex;
    return mutex;
}

// Built on first use, so a failure during static initialization still finds the default handler.
// Callers hold handler_mutex.
FatalHandler& handler_slot() {
    static FatalHandler handler = write_fatal_report;
    return handler;
}

}  // namespace

void write_fatal_report(const FatalInfo& info) {
    std::string report = "thread '";
    report += info.thread_name;
    report += "' panicked at ";
    report += info.location.file_name();
    report += ':';
    report += std::to_string(info.location.line());
    report += ':';
    report += std::to_string(info.location.column());
    report += ":\n";
    report += info.message;
    report += '\n';
    std::fwrite(report.data(), 1, report.size(), stderr);
    std::fflush(stderr);
}

void fatal(std::string_view message, std::source_location location) {
    FatalHandler handler;
    {
        // Copied out so that the handler runs unlocked: calling set_fatal_handler from it would
        // otherwise deadlock.
        std::lock_guard lock(handler_mutex());
        handler = handler_slot();
    }
    const FatalInfo info{current_thread_name, location, message};
    if (handler) {
        handler(info);
    }
    // abort need not flush stdio buffers, so pending output is written first.
    std::fflush(stdout);
    std::abort();
}

FatalHandler set_fatal_handler(FatalHandler handler) {
    std::lock_guard lock(handler_mutex());
    return std::exchange(handler_slot(), std::move(handler));
}

void install_panic_hook() {
    std::lock_guard lock(handler_mutex());
    FatalHandler previous = std::move(handler_slot());
    handler_slot() = [previous = std::move(previous)](const FatalInfo& info) {
        if (previous) {
            previous(info);
        }
        std::fflush(stdout);
        std::fflush(stderr);
        // _Exit: other threads may still be running, so static destructors
        // must not run underneath them.
        std::_Exit(1);
    };
}

void set_thread_name(std::string name) { current_thread_name = std::move(name); }

}  // namespace quillmere_core::util
