#pragma once

#include <functional>
#include <source_location>
#include <string>
#include <string_view>

namespace quillmere_core::util {

// What a fatal-error handler is told: the failing thread, where and why.
struct FatalInfo {
    std::string_view thread_name;
    std::source_location location;
    std::string_view message;
};

using FatalHandler = std::function<void(const FatalInfo&)>;

// Stops the program because an internal invariant is broken. Runs the
// installed handler (by default: a report on standard error) and then
// aborts if the handler returned.
[[noreturn]] void fatal(std::string_view message,
                        std::source_location location = std::source_location::current());

// The standard report: "thread '<name>' panicked at <file>:<line>:<column>:"
// and the message on the next line, written to standard error.
void write_fatal_report(const FatalInfo& info);

// Replaces the handler and returns the previous one.
FatalHandler set_fatal_handler(FatalHandler handler);

// Takes the current handler and installs one that runs it and then ends the
// whole process with exit status 1, whichever thread failed.
void install_panic_hook();

// Names the calling thread in fatal reports.
void set_thread_name(std::string name);

}  // namespace quillmere_core::util
