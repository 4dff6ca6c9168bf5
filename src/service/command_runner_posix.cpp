#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/file_io.hpp"
#include "service/command_runner.hpp"

extern char** environ;

namespace vyrn::service {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// More output than any of the tools prints; the rest is read and dropped so the child never blocks.
constexpr std::size_t kMaxOutputBytes = 1 << 20;

// Searched after PATH: `su` without '-' leaves root with a user's PATH, which lacks the sbin
// directories useradd lives in.
constexpr const char* kFallbackSearchPath = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

platform::Error runError(const std::string& program, std::string cause) {
    return platform::Error("failed to run " + program, platform::Error(std::move(cause)));
}

// The file to start for a program name: names with a '/' as they are, others looked up on PATH
// and then in the usual system directories. Unfound, the name itself, so that the start reports
// the failure.
std::string resolveProgram(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    std::string searchPath = path != nullptr ? std::string(path) + ":" + kFallbackSearchPath : kFallbackSearchPath;
    std::size_t start = 0;
    while (start <= searchPath.size()) {
        std::size_t end = std::min(searchPath.find(':', start), searchPath.size());
        std::string dir = searchPath.substr(start, end - start);
        start = end + 1;
        if (dir.empty()) continue;
        std::string candidate = dir + "/" + name;
        struct stat info {};
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return name;
}

// The actions applied in the child between fork and exec, destroyed with the object.
class SpawnActions {
public:
    SpawnActions() { initError_ = ::posix_spawn_file_actions_init(&actions_); }
    ~SpawnActions() {
        if (initError_ == 0) ::posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;

    // Standard input from /dev/null, standard output and error into outputFd. An errno value.
    int redirect(int outputFd) {
        if (initError_ != 0) return initError_;
        if (int e = ::posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0); e != 0) return e;
        if (int e = ::posix_spawn_file_actions_adddup2(&actions_, outputFd, 1); e != 0) return e;
        return ::posix_spawn_file_actions_adddup2(&actions_, outputFd, 2);
    }
    const posix_spawn_file_actions_t* get() const { return &actions_; }

private:
    posix_spawn_file_actions_t actions_{};
    int initError_ = 0;
};

// A started child; killed and reaped on destruction unless it was reaped before.
class ChildProcess {
public:
    explicit ChildProcess(pid_t pid) : pid_(pid) {}
    ~ChildProcess() { kill(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // True once the child has ended (reaping it); never waits.
    bool ended() {
        if (status_) return true;
        int status = 0;
        pid_t got;
        do got = ::waitpid(pid_, &status, WNOHANG);
        while (got < 0 && errno == EINTR);
        if (got == pid_) status_ = status;
        // ECHILD: someone else reaped it; there is no status to have.
        if (got < 0) status_ = -1;
        return status_.has_value();
    }

    // Kills the child and reaps it.
    void kill() {
        if (status_) return;
        ::kill(pid_, SIGKILL);
        waitBlocking();
    }

    // The exit status, 128 + the signal number for a child a signal ended, -1 when unknown.
    int exitStatus() const {
        if (!status_ || *status_ < 0) return -1;
        if (WIFEXITED(*status_)) return WEXITSTATUS(*status_);
        if (WIFSIGNALED(*status_)) return 128 + WTERMSIG(*status_);
        return -1;
    }

private:
    void waitBlocking() {
        int status = 0;
        pid_t got;
        do got = ::waitpid(pid_, &status, 0);
        while (got < 0 && errno == EINTR);
        status_ = got == pid_ ? status : -1;
    }

    pid_t pid_;
    std::optional<int> status_;
};

class SystemCommandRunner final : public CommandRunner {
public:
    explicit SystemCommandRunner(milliseconds timeout) : timeout_(timeout) {}

    platform::Result<CommandOutput> run(const std::vector<std::string>& argv) override {
        if (argv.empty()) return platform::Error("failed to run a command: no program given");
        const std::string& program = argv.front();
        const Clock::time_point deadline = Clock::now() + timeout_;

        int pipeFds[2];
        if (::pipe2(pipeFds, O_CLOEXEC) != 0) return runError(program, std::strerror(errno));
        platform::UniqueFd readEnd(pipeFds[0]);
        platform::UniqueFd writeEnd(pipeFds[1]);

        SpawnActions actions;
        if (int e = actions.redirect(writeEnd.get()); e != 0) return runError(program, std::strerror(e));

        std::vector<char*> args;
        args.reserve(argv.size() + 1);
        for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);

        const std::string file = resolveProgram(program);
        pid_t pid = -1;
        if (int e = ::posix_spawnp(&pid, file.c_str(), actions.get(), nullptr, args.data(), environ); e != 0) {
            return runError(program, std::strerror(e));
        }
        ChildProcess child(pid);
        // Only the child writes now: the read end sees its end of file once the child (and any
        // process it left holding the pipe) is gone.
        writeEnd = platform::UniqueFd();

        CommandOutput result;
        if (!collectOutput(readEnd.get(), child, deadline, result.output)) {
            child.kill();
            return runError(program, "timed out");
        }
        if (!result.output.empty() && result.output.back() == '\n') result.output.pop_back();
        result.exitStatus = child.exitStatus();
        return result;
    }

private:
    // Reads the pipe until the child has ended and nothing more is waiting in it. False when the
    // deadline passed first.
    static bool collectOutput(int fd, ChildProcess& child, Clock::time_point deadline, std::string& output) {
        bool pipeOpen = true;
        for (;;) {
            auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
            if (left <= milliseconds(0)) return false;
            // While the pipe is open, its end of file is what normally says the child is done; the
            // slice bounds the wait when the child ended but a process it started keeps the pipe.
            milliseconds slice = std::min(left, pipeOpen ? milliseconds(100) : milliseconds(10));
            pollfd entry{fd, POLLIN, 0};
            int ready = ::poll(pipeOpen ? &entry : nullptr, pipeOpen ? 1 : 0, static_cast<int>(slice.count()));
            if (ready < 0 && errno != EINTR) pipeOpen = false;
            if (ready > 0) {
                pipeOpen = readSome(fd, output);
                if (pipeOpen) continue;
            }
            if (child.ended()) {
                if (pipeOpen) drainWithoutWaiting(fd, output);
                return true;
            }
        }
    }

    // One read into the output; false at end of file or on a failure.
    static bool readSome(int fd, std::string& output) {
        char buffer[4096];
        ssize_t got;
        do got = ::read(fd, buffer, sizeof buffer);
        while (got < 0 && errno == EINTR);
        if (got <= 0) return false;
        std::size_t room = kMaxOutputBytes - std::min(kMaxOutputBytes, output.size());
        output.append(buffer, std::min(room, static_cast<std::size_t>(got)));
        return true;
    }

    // Takes what the ended child left in the pipe without waiting for writers it left behind.
    static void drainWithoutWaiting(int fd, std::string& output) {
        int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return;
        while (readSome(fd, output)) {}
    }

    milliseconds timeout_;
};

}  // namespace

std::unique_ptr<CommandRunner> systemCommandRunner(std::chrono::milliseconds timeout) {
    return std::make_unique<SystemCommandRunner>(timeout);
}

}  // namespace vyrn::service
