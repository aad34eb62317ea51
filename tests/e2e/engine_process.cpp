/*
 * Starts a program with its standard input, output and error on pipes and exchanges lines with it
 * under timeouts. Reads go through pump, which polls both incoming pipes and appends to a buffer
 * per stream; take_line and take_all then cut their results from those buffers. Reading one stream
 * therefore also drains the other, and text nobody asked for yet stays buffered. The exit status
 * is collected once, in wait, and kept in status_ for later calls and for the destructor.
 */
#include "engine_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <thread>
#include <utility>

namespace quillmere_test {

namespace {

// Reads errno, so it has to run straight after the call it judges.
void check(bool ok, const char* what) {
    if (!ok) {
        throw std::runtime_error(std::string(what) + " failed: " + std::to_string(errno));
    }
}

}  // namespace

EngineProcess::EngineProcess(const std::string& binary, const std::vector<std::string>& arguments) {
    // A closed pipe on our side must not kill the test with SIGPIPE.
    ::signal(SIGPIPE, SIG_IGN);
    // Close-on-exec, so that an engine started from another thread does not
    // inherit this one's pipes and keep them open (end of input would then
    // never reach this engine). dup2 clears the flag on the child's 0, 1, 2.
    int in[2], out[2], err[2];
    check(::pipe2(in, O_CLOEXEC) == 0 && ::pipe2(out, O_CLOEXEC) == 0 && ::pipe2(err, O_CLOEXEC) == 0, "pipe");
    // argv points into the strings of args, so args must be complete before the pointers are taken
    // and must live until execv.
    std::vector<std::string> args{binary};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_ = ::fork();
    check(pid_ >= 0, "fork");
    // A failed execv shows up as exit status 127. _exit skips the exit handlers and stdio buffers
    // copied from the test process.
    if (pid_ == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
        ::execv(binary.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    input_fd_ = in[1];
    output_.fd = out[0];
    errors_.fd = err[0];
    // Non-blocking, so that a read in pump can never hang past its deadline; with no data it gives
    // EAGAIN, which pump ignores.
    for (int fd : {output_.fd, errors_.fd}) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
}

// End of input comes first, so that the engine can leave by itself within two seconds before wait
// kills it. The output pipes are closed last because wait still drains them.
EngineProcess::~EngineProcess() {
    close_input();
    if (!status_) {
        wait(Duration{2'000});
    }
    for (int fd : {output_.fd, errors_.fd}) {
        if (fd >= 0) ::close(fd);
    }
}

void EngineProcess::send(std::string_view line) {
    send_raw(std::string(line) + "\n");
}

void EngineProcess::send_raw(std::string_view bytes) {
    while (!bytes.empty()) {
        // A pipe may take only part of the bytes; the loop offers the rest again.
        const ssize_t written = ::write(input_fd_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return;  // the engine has gone; reads will tell
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void EngineProcess::close_input() {
    if (input_fd_ >= 0) {
        ::close(input_fd_);
        // Makes a second call, such as the destructor's, do nothing.
        input_fd_ = -1;
    }
}

bool EngineProcess::pump(std::chrono::steady_clock::time_point deadline) {
    pollfd fds[2];
    nfds_t count = 0;
    Stream* streams[2];
    // An ended stream is left out: poll would report it at once every time and the callers' loops
    // would spin.
    for (Stream* s : {&output_, &errors_}) {
        if (!s->closed) {
            fds[count] = pollfd{s->fd, POLLIN, 0};
            streams[count++] = s;
        }
    }
    if (count == 0) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // A negative timeout would make poll wait without limit. The cast truncates, so 0.6 ms left
    // counts as 0 and ends here too.
    if (left.count() <= 0) return false;
    const int ready = ::poll(fds, count, static_cast<int>(left.count()));
    if (ready <= 0) return false;
    for (nfds_t i = 0; i < count; ++i) {
        if (fds[i].revents == 0) continue;
        char chunk[4096];
        const ssize_t n = ::read(fds[i].fd, chunk, sizeof chunk);
        if (n > 0) {
            streams[i]->buffer.append(chunk, static_cast<std::size_t>(n));
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            // A read of 0 bytes is end of file: every write end of that pipe is closed.
            streams[i]->closed = true;
        }
    }
    return true;
}

// The buffer is searched before the deadline is checked, so a zero timeout still yields a line
// that has already arrived. With "a\nb" buffered it returns "a" and keeps "b"; an unfinished line
// stays in the buffer.
std::optional<std::string> EngineProcess::take_line(Stream& stream, Duration timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        const auto newline = stream.buffer.find('\n');
        if (newline != std::string::npos) {
            std::string line = stream.buffer.substr(0, newline);
            stream.buffer.erase(0, newline + 1);
            return line;
        }
        if (stream.closed || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        pump(deadline);
    }
}

std::string EngineProcess::take_all(Stream& stream, Duration timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!stream.closed && std::chrono::steady_clock::now() < deadline) {
        pump(deadline);
    }
    // Empties the buffer, so a later call returns only newer text. After a timeout this is
    // whatever had arrived by then.
    return std::exchange(stream.buffer, std::string());
}

std::optional<std::string> EngineProcess::read_line(Duration timeout) { return take_line(output_, timeout); }
std::optional<std::string> EngineProcess::read_error_line(Duration timeout) { return take_line(errors_, timeout); }
std::string EngineProcess::read_all_output(Duration timeout) { return take_all(output_, timeout); }
std::string EngineProcess::read_all_errors(Duration timeout) { return take_all(errors_, timeout); }

std::vector<std::string> EngineProcess::read_until(std::string_view last, Duration timeout) {
    std::vector<std::string> lines;
    // One deadline covers all the lines together, not each line anew.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        const auto left = std::chrono::duration_cast<Duration>(deadline - std::chrono::steady_clock::now());
        auto line = read_line(left.count() > 0 ? left : Duration{0});
        if (!line) return {};
        lines.push_back(*line);
        if (*line == last) return lines;
    }
}

std::vector<std::string> EngineProcess::sync() {
    send("isready");
    auto lines = read_until("readyok");
    // Drops the "readyok" itself. An empty result can mean no other output or no "readyok" in
    // time.
    if (!lines.empty()) lines.pop_back();
    return lines;
}

std::optional<int> EngineProcess::wait(Duration timeout) {
    // waitpid can reap a child only once, so later calls answer from here.
    if (status_) return status_;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        int status = 0;
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            // Exit code 3 gives 3; death by signal 11 gives -11.
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
            return status_;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            // This call returns none, but later ones return -9.
            status_ = -SIGKILL;
            return std::nullopt;
        }
        // Keep draining so a chatty process cannot block on a full pipe.
        pump(std::chrono::steady_clock::now() + Duration{10});
        // pump returns at once when both streams have ended; the sleep keeps this loop from
        // spinning until the exit.
        std::this_thread::sleep_for(Duration{2});
    }
}

}  // namespace quillmere_test
