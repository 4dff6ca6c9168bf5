// Test helpers for running the real binary: a sandbox directory holding a copy of it, a child
// process with captured output, free loopback ports and a small blocking HTTP/1.1 client.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vyrn::test {

using namespace std::chrono_literals;
using Millis = std::chrono::milliseconds;

// A fresh directory under $TMPDIR (or /tmp) holding a copy of a program; removed with everything
// in it on destruction. The program finds its etc/ and var/ beside itself, so each sandbox is an
// installation of its own.
class Sandbox {
public:
    explicit Sandbox(const std::filesystem::path& program);
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    const std::filesystem::path& dir() const { return dir_; }
    const std::filesystem::path& executable() const { return executable_; }
    std::filesystem::path path(std::string_view relative) const { return dir_ / relative; }

    // Writes a file below the sandbox, creating missing parent directories.
    void writeFile(std::string_view relative, std::string_view content) const;
    // The file's bytes, or nothing when it cannot be read.
    std::optional<std::string> readFile(std::string_view relative) const;

private:
    std::filesystem::path dir_;
    std::filesystem::path executable_;
};

struct ProcessOptions {
    std::vector<std::string> args;  // without the program name
    // Changes to the inherited environment: a value sets the variable, nothing removes it.
    std::map<std::string, std::optional<std::string>> env;
    // Where stdout-<n>.log and stderr-<n>.log go; the executable's directory when empty.
    std::filesystem::path logDir;
};

// A started child process with its standard output and error in files. Killed (SIGKILL) and
// reaped on destruction if still running.
class Process {
public:
    Process(const std::filesystem::path& executable, ProcessOptions options = {});
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return pid_; }
    const std::filesystem::path& stdoutPath() const { return stdoutPath_; }
    const std::filesystem::path& stderrPath() const { return stderrPath_; }
    std::string stdoutText() const;
    std::string stderrText() const;

    // Polls standard output (or standard error) until it contains the text; false when the
    // timeout passes or the process ends without having written it.
    bool waitForOutput(std::string_view text, Millis timeout = 10s) const;
    bool waitForError(std::string_view text, Millis timeout = 10s) const;

    void signal(int number) const;
    bool running();
    // The exit status (128 + signal number when killed by a signal), or nothing on timeout.
    std::optional<int> waitExit(Millis timeout = 10s);

private:
    bool pollExit();
    bool exitedUnreaped() const;
    bool waitForText(const std::filesystem::path& file, std::string_view text, Millis timeout) const;

    pid_t pid_ = -1;
    std::optional<int> status_;
    std::filesystem::path stdoutPath_;
    std::filesystem::path stderrPath_;
};

// A TCP port that was free on 127.0.0.1 a moment ago (bound to port 0, read back, closed).
int freePort();

// True when a TCP connection to 127.0.0.1:port is accepted.
bool canConnect(int port);

// Polls until a TCP connection to 127.0.0.1:port is accepted.
bool waitForPort(int port, Millis timeout = 10s);

struct HttpResponse {
    int status = 0;  // 0: no answer; see error
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string error;

    // The first header of that name (letter case ignored), or empty text.
    std::string header(std::string_view name) const;
};

// One HTTP/1.1 exchange with 127.0.0.1:port on a fresh connection (Connection: close). Sends
// Content-Length for a non-empty body or a POST/PUT. Every send and receive waits at most timeout.
HttpResponse httpRequest(int port, std::string_view method, std::string_view target, std::string_view body = {},
                         const std::vector<std::pair<std::string, std::string>>& headers = {}, Millis timeout = 5s);

}  // namespace vyrn::test
