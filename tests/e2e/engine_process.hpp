#pragma once

// Drives a real binary through pipes, as a GUI does: writes lines to its
// standard input, reads its standard output and standard error separately
// (each with a timeout), and collects its exit status.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere_test {

class EngineProcess {
public:
    using Duration = std::chrono::milliseconds;
    static constexpr Duration DEFAULT_TIMEOUT{10'000};

    explicit EngineProcess(const std::string& binary, const std::vector<std::string>& arguments = {});
    ~EngineProcess();
    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    // Writes the text and a "\n".
    void send(std::string_view line);
    // Writes raw bytes (no newline added).
    void send_raw(std::string_view bytes);
    // Closes the engine's standard input (end of input).
    void close_input();

    // The next complete line (without "\n") of standard output or standard
    // error; none if none arrives within the timeout or the stream ends.
    std::optional<std::string> read_line(Duration timeout = DEFAULT_TIMEOUT);
    std::optional<std::string> read_error_line(Duration timeout = DEFAULT_TIMEOUT);
    // Lines of standard output up to and including the first one equal to
    // `last` (empty if it never comes).
    std::vector<std::string> read_until(std::string_view last, Duration timeout = DEFAULT_TIMEOUT);
    // Whatever arrives on a stream until it ends (the process exits) or the
    // timeout passes.
    std::string read_all_output(Duration timeout = DEFAULT_TIMEOUT);
    std::string read_all_errors(Duration timeout = DEFAULT_TIMEOUT);

    // Sends "isready" and collects stdout lines until "readyok": a way to
    // know that every earlier command has been handled.
    std::vector<std::string> sync();

    // Waits for the process to exit; its exit status, or none (the process
    // is then killed) when it does not exit in time. -signal for a signal.
    std::optional<int> wait(Duration timeout = DEFAULT_TIMEOUT);

    // The process id, for looking the process up under /proc.
    [[nodiscard]] int pid() const { return pid_; }

private:
    struct Stream {
        int fd = -1;
        std::string buffer;
        bool closed = false;
    };
    // Reads whatever is available on either stream, waiting at most until
    // the deadline; false when nothing arrived before it.
    bool pump(std::chrono::steady_clock::time_point deadline);
    std::optional<std::string> take_line(Stream& stream, Duration timeout);
    std::string take_all(Stream& stream, Duration timeout);

    int pid_ = -1;
    int input_fd_ = -1;
    Stream output_;
    Stream errors_;
    std::optional<int> status_;
};

}  // namespace quillmere_test
