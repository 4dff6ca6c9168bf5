/*
 * Runs a program under test as a child process and talks to it over loopback TCP. A Sandbox copies
 * the executable into a fresh directory, and a Process forks and executes a program with its
 * output sent to files; its waits poll those files and the child's status. The exit status is kept
 * in status_ once waitpid has returned it, and from then on the pid is neither signalled nor
 * waited for, as the system may reuse it. Setup failures throw, while httpRequest puts its
 * failures into the response's error text.
 */
#include "support/process.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/text.hpp"

extern char** environ;

namespace vyrn::test {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr Millis kPollInterval = 5ms;

// The message takes its reason from errno, so call this before anything else can change it.
[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

// A file that cannot be opened reads as empty text.
std::string readWhole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// Owns one file descriptor.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Chunked transfer coding to plain bytes; nothing when it is malformed.
std::optional<std::string> dechunk(std::string_view data) {
    std::string body;
    for (;;) {
        auto lineEnd = data.find("\r\n");
        if (lineEnd == std::string_view::npos) return std::nullopt;
        // strtoul stops at the first character that is no hex digit, so a chunk extension is
        // ignored: "1a;x=y" gives 26.
        size_t size = std::strtoul(std::string(data.substr(0, lineEnd)).c_str(), nullptr, 16);
        data.remove_prefix(lineEnd + 2);
        if (size == 0) return body;
        // The data is followed by a CRLF of its own: for size 5 the rest must hold 7 bytes, of
        // which 5 are kept and 7 removed, leaving the next size line in front.
        if (data.size() < size + 2) return std::nullopt;
        body.append(data.substr(0, size));
        data.remove_prefix(size + 2);
    }
}

}  // namespace

// ---- Sandbox ----

Sandbox::Sandbox(const fs::path& program) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        (tmp != nullptr && *tmp != '\0' ? std::string(tmp) : std::string("/tmp")) + "/vyrn-test-XXXXXX";
    // mkdtemp replaces the X characters in place, so pattern holds the real directory name
    // afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) fail("mkdtemp " + pattern);
    dir_ = pattern;
    executable_ = dir_ / program.filename();
    fs::copy_file(program, executable_);
    // copy_file carries the source's mode over; adding the owner bits makes the copy executable
    // even when the source was not.
    fs::permissions(executable_, fs::perms::owner_all, fs::perm_options::add);
}

Sandbox::~Sandbox() {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
}

void Sandbox::writeFile(std::string_view relative, std::string_view content) const {
    fs::path file = path(relative);
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::optional<std::string> Sandbox::readFile(std::string_view relative) const {
    std::ifstream in(path(relative), std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// ---- Process ----

Process::Process(const fs::path& executable, ProcessOptions options) {
    // The count is shared by all Process objects of this test run, so children logging into one
    // directory get files of their own.
    static std::atomic<int> counter{0};
    int n = ++counter;
    fs::path logDir = options.logDir.empty() ? executable.parent_path() : options.logDir;
    stdoutPath_ = logDir / ("stdout-" + std::to_string(n) + ".log");
    stderrPath_ = logDir / ("stderr-" + std::to_string(n) + ".log");

    // Everything the child needs is built before fork: after it only async-signal-safe calls.
    std::vector<std::string> argStore{executable.string()};
    argStore.insert(argStore.end(), options.args.begin(), options.args.end());
    std::vector<char*> argv;
    // These pointers lead into argStore's strings, so argStore must be complete by now: a later
    // push_back could move the strings. The same holds for envStore below.
    for (auto& arg : argStore) argv.push_back(arg.data());
    argv.push_back(nullptr);

    std::vector<std::string> envStore;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string_view text(*entry);
        // Inherited entries named in options.env are dropped whether they are to be changed or
        // removed; the loop below adds back those with a value. With A=0 inherited, the option A=1
        // leaves just A=1, and A without a value leaves no A.
        if (options.env.count(std::string(text.substr(0, text.find('=')))) == 0) envStore.emplace_back(text);
    }
    for (const auto& [name, value] : options.env) {
        if (value) envStore.push_back(name + "=" + *value);
    }
    std::vector<char*> envp;
    for (auto& entry : envStore) envp.push_back(entry.data());
    envp.push_back(nullptr);

    Fd devNull(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    // O_TRUNC keeps waitForText from finding text of an earlier run. The descriptors are
    // close-on-exec, but the copies dup2 makes are not, so of these the program keeps just the
    // copies.
    Fd out(::open(stdoutPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    Fd err(::open(stderrPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (devNull.get() < 0 || out.get() < 0 || err.get() < 0) fail("cannot open the output files in " + logDir.string());

    // The constructor does not learn of a failed execve: the child then leaves with status 127,
    // which waitExit reports.
    pid_ = ::fork();
    if (pid_ < 0) fail("fork");
    if (pid_ == 0) {
        // The child starts with default signal handling and nothing blocked, whatever the
        // test runner (or a background shell) had set up.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        // execve resets handled signals by itself but leaves ignored ones ignored, so those have
        // to be reset here.
        for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) ::signal(number, SIG_DFL);
        ::dup2(devNull.get(), STDIN_FILENO);
        ::dup2(out.get(), STDOUT_FILENO);
        ::dup2(err.get(), STDERR_FILENO);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
}

Process::~Process() {
    if (pid_ > 0 && !status_) {
        ::kill(pid_, SIGKILL);
        // SIGKILL cannot be caught or ignored, so this wait ends; without it the child would stay
        // a zombie.
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

std::string Process::stdoutText() const { return readWhole(stdoutPath_); }
std::string Process::stderrText() const { return readWhole(stderrPath_); }

bool Process::waitForOutput(std::string_view text, Millis timeout) const {
    return waitForText(stdoutPath_, text, timeout);
}

bool Process::waitForError(std::string_view text, Millis timeout) const {
    return waitForText(stderrPath_, text, timeout);
}

bool Process::waitForText(const fs::path& file, std::string_view text, Millis timeout) const {
    auto deadline = Clock::now() + timeout;
    for (;;) {
        // Whether it still runs is asked before reading, so a final write is never missed.
        bool alive = !status_ && !exitedUnreaped();
        // The whole file is searched on each pass, so text that arrives in pieces is found once
        // complete. The search comes before the checks below, so a zero timeout still gets one
        // look.
        if (readWhole(file).find(text) != std::string::npos) return true;
        if (!alive || Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(kPollInterval);
    }
}

// Peeks without reaping, so waitExit still collects the status.
bool Process::exitedUnreaped() const {
    // With WNOHANG a child that still runs also gives success; si_pid stays 0 then and is the
    // child's pid once it has ended.
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return true;
    return info.si_pid != 0;
}

void Process::signal(int number) const {
    // The check on pid_ matters because kill with -1 addresses every process the caller may
    // signal.
    if (pid_ > 0 && !status_) ::kill(pid_, number);
}

bool Process::running() { return !pollExit(); }

bool Process::pollExit() {
    if (status_) return true;
    int status = 0;
    pid_t result = ::waitpid(pid_, &status, WNOHANG);
    if (result != pid_) return false;
    // Exit code 3 gives 3, and death by SIGKILL (9) gives 128 + 9 = 137.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
}

std::optional<int> Process::waitExit(Millis timeout) {
    auto deadline = Clock::now() + timeout;
    while (!pollExit()) {
        if (Clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(kPollInterval);
    }
    return status_;
}

// ---- Network ----

int freePort() {
    Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) fail("socket");
    sockaddr_in address = loopback(0);
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) fail("bind");
    socklen_t length = sizeof address;
    if (::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) fail("getsockname");
    return ntohs(address.sin_port);
}

bool canConnect(int port) {
    Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) return false;
    sockaddr_in address = loopback(port);
    return ::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

bool waitForPort(int port, Millis timeout) {
    auto deadline = Clock::now() + timeout;
    while (!canConnect(port)) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

std::string HttpResponse::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (platform::equalsIgnoreCase(key, name)) return value;
    }
    return {};
}

// The response is read until the server closes the connection and parsed only then. A server that
// ignores Connection: close and stays silent therefore ends in a receive timeout, even if its
// answer was complete.
HttpResponse httpRequest(int port, std::string_view method, std::string_view target, std::string_view body,
                         const std::vector<std::pair<std::string, std::string>>& headers, Millis timeout) {
    HttpResponse response;
    Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) return response.error = "socket failed", response;
    // 1500 ms become 1 s and 500000 us. A timeout of zero would mean waiting without limit.
    timeval limit{};
    limit.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    limit.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
    ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_in address = loopback(port);
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        response.error = std::string("connect failed: ") + std::strerror(errno);
        return response;
    }

    std::string request = std::string(method) + " " + std::string(target) + " HTTP/1.1\r\n";
    request += "Host: 127.0.0.1:" + std::to_string(port) + "\r\nConnection: close\r\n";
    for (const auto& [name, value] : headers) request += name + ": " + value + "\r\n";
    if (!body.empty() || method == "POST" || method == "PUT") {
        request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    }
    request += "\r\n";
    request += body;
    for (size_t sent = 0; sent < request.size();) {
        // send may take just part of the data, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed connection into an error instead of a SIGPIPE that would end the test runner.
        ssize_t n = ::send(fd.get(), request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return response.error = std::string("send failed: ") + std::strerror(errno), response;
        sent += static_cast<size_t>(n);
    }

    std::string raw;
    char buffer[16384];
    for (;;) {
        ssize_t n = ::recv(fd.get(), buffer, sizeof buffer, 0);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return response.error = std::string("receive failed: ") + std::strerror(errno), response;
        }
        raw.append(buffer, static_cast<size_t>(n));
    }

    auto headEnd = raw.find("\r\n\r\n");
    if (headEnd == std::string::npos) return response.error = "incomplete response head", response;
    std::istringstream head(raw.substr(0, headEnd));
    std::string line;
    std::getline(head, line);
    if (line.rfind("HTTP/1.", 0) != 0 || line.size() < 12) return response.error = "bad status line: " + line, response;
    // The code starts at index 9, after "HTTP/1.1 "; the length check above leaves room for its
    // three digits.
    response.status = std::atoi(line.c_str() + 9);
    while (std::getline(head, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string value = line.substr(colon + 1);
        // For a blank value find_first_not_of gives npos, and erase then removes everything.
        value.erase(0, value.find_first_not_of(" \t"));
        response.headers.emplace_back(line.substr(0, colon), value);
    }

    std::string_view rest = std::string_view(raw).substr(headEnd + 4);
    if (platform::equalsIgnoreCase(response.header("Transfer-Encoding"), "chunked")) {
        auto plain = dechunk(rest);
        if (!plain) return response.error = "malformed chunked body", response;
        response.body = *plain;
    } else if (std::string length = response.header("Content-Length"); !length.empty() && method != "HEAD") {
        response.body = rest.substr(0, std::min(rest.size(), static_cast<size_t>(std::stoul(length))));
    } else if (method != "HEAD") {
        response.body = rest;
    }
    return response;
}

}  // namespace vyrn::test
