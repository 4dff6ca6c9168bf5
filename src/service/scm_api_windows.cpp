// The ScmApi over the Windows service control manager (advapi32).
#include <windows.h>

#include <utility>
#include <vector>

#include "platform/windows_text.hpp"
#include "service/scm_api.hpp"

namespace vyrn::service {

namespace {

// queryState and stop cast the manager's number straight to ServiceState, so the two sets of
// numbers must agree. A mismatch here fails the build instead of misreporting a state at run time.
static_assert(static_cast<DWORD>(ServiceState::Stopped) == SERVICE_STOPPED);
static_assert(static_cast<DWORD>(ServiceState::StartPending) == SERVICE_START_PENDING);
static_assert(static_cast<DWORD>(ServiceState::StopPending) == SERVICE_STOP_PENDING);
static_assert(static_cast<DWORD>(ServiceState::Running) == SERVICE_RUNNING);
static_assert(static_cast<DWORD>(ServiceState::Paused) == SERVICE_PAUSED);

// A handle to the service manager or to a service, released with the object.
class ScHandle {
public:
    explicit ScHandle(SC_HANDLE handle) : handle_(handle) {}
    ~ScHandle() {
        // Null marks both a failed open and an object that was moved from; neither has anything to
        // close.
        if (handle_ != nullptr) ::CloseServiceHandle(handle_);
    }
    // The source is left null, so one handle is closed exactly once however often it changes
    // owner.
    ScHandle(ScHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    ScHandle& operator=(ScHandle&&) = delete;
    ScHandle(const ScHandle&) = delete;
    ScHandle& operator=(const ScHandle&) = delete;

    SC_HANDLE get() const { return handle_; }

private:
    SC_HANDLE handle_;
};

// Five seconds become 5000. The result fits a DWORD up to 4,294,967 seconds, nearly 50 days; a
// longer duration wraps.
DWORD milliseconds(std::chrono::seconds duration) {
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(duration).count());
}

class WindowsScmService final : public ScmService {
public:
    explicit WindowsScmService(ScHandle handle) : handle_(std::move(handle)) {}

    platform::Result<ServiceState> queryState() override {
        SERVICE_STATUS_PROCESS status{};
        DWORD needed = 0;
        if (!::QueryServiceStatusEx(handle_.get(), SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status),
                                    sizeof status, &needed)) {
            return platform::lastWindowsError();
        }
        return static_cast<ServiceState>(status.dwCurrentState);
    }

    platform::Result<ServiceState> stop() override {
        SERVICE_STATUS status{};
        // The state returned is the one at the moment of the request, often StopPending, so
        // success does not mean stopped: queryState has to be asked until it says so. A service
        // that is not running gives an error.
        if (!::ControlService(handle_.get(), SERVICE_CONTROL_STOP, &status)) return platform::lastWindowsError();
        return static_cast<ServiceState>(status.dwCurrentState);
    }

    platform::Status start() override {
        // Success means the start was accepted, not that the service reached Running. Starting one
        // that already runs is an error.
        if (!::StartServiceW(handle_.get(), 0, nullptr)) return platform::lastWindowsError();
        return {};
    }

    platform::Result<std::string> commandLine() override {
        // The configuration is followed by the strings it points to; the size is learnt by asking.
        // Whole records, for their alignment.
        std::vector<QUERY_SERVICE_CONFIGW> buffer(1);
        // Asked again until it fits, since the configuration may grow between two calls.
        for (;;) {
            const DWORD size = static_cast<DWORD>(buffer.size() * sizeof(QUERY_SERVICE_CONFIGW));
            DWORD needed = 0;
            if (::QueryServiceConfigW(handle_.get(), buffer.data(), size, &needed)) break;
            const DWORD error = ::GetLastError();
            if (error != ERROR_INSUFFICIENT_BUFFER) return platform::Error(platform::windowsErrorText(error));
            // Division rounds down, so one record is added. With 64-byte records, a need of 300
            // bytes gives 4 + 1 = 5 records, or 320 bytes.
            buffer.resize(needed / sizeof(QUERY_SERVICE_CONFIGW) + 1);
        }
        // The path points into the buffer, so it is converted to a string of its own before the
        // buffer goes.
        const wchar_t* path = buffer.front().lpBinaryPathName;
        return path != nullptr ? platform::narrow(path) : std::string();
    }

    platform::Status remove() override {
        // This only marks the service for deletion. It disappears once it has stopped and its last
        // open handle is closed, this object's included.
        if (!::DeleteService(handle_.get())) return platform::lastWindowsError();
        return {};
    }

    platform::Status setRecoveryActions(const RecoveryActions& actions) override {
        std::vector<SC_ACTION> restarts;
        for (auto delay : actions.restartDelays) restarts.push_back({SC_ACTION_RESTART, milliseconds(delay)});
        SERVICE_FAILURE_ACTIONSW config{};
        config.dwResetPeriod = static_cast<DWORD>(actions.resetPeriod.count());  // seconds
        config.cActions = static_cast<DWORD>(restarts.size());
        config.lpsaActions = restarts.data();
        if (!::ChangeServiceConfig2W(handle_.get(), SERVICE_CONFIG_FAILURE_ACTIONS, &config)) {
            return platform::lastWindowsError();
        }
        SERVICE_FAILURE_ACTIONS_FLAG onErrorExit{actions.onErrorExit ? TRUE : FALSE};
        if (!::ChangeServiceConfig2W(handle_.get(), SERVICE_CONFIG_FAILURE_ACTIONS_FLAG, &onErrorExit)) {
            return platform::lastWindowsError();
        }
        return {};
    }

private:
    ScHandle handle_;
};

class WindowsScmConnection final : public ScmConnection {
public:
    explicit WindowsScmConnection(ScHandle manager) : manager_(std::move(manager)) {}

    platform::Result<std::unique_ptr<ScmService>> openService(std::string_view name) override {
        // Full access, because the same handle later serves queries, start, stop, configuration
        // and deletion. The widened name is a temporary that lives until the call returns.
        ScHandle service(::OpenServiceW(manager_.get(), platform::widen(name).c_str(), SERVICE_ALL_ACCESS));
        if (service.get() == nullptr) return platform::lastWindowsError();
        return std::unique_ptr<ScmService>(std::make_unique<WindowsScmService>(std::move(service)));
    }

    platform::Result<std::unique_ptr<ScmService>> createService(const ServiceRegistration& registration) override {
        // The wide strings are named locals so that the pointers passed below stay valid during
        // the call.
        const std::wstring name = platform::widen(registration.name);
        const std::wstring displayName = platform::widen(registration.displayName);
        const std::wstring commandLine = platform::widen(registration.commandLine);
        // No load-order group, tag, dependencies or password; no account name means LocalSystem.
        ScHandle service(::CreateServiceW(manager_.get(), name.c_str(), displayName.c_str(), SERVICE_ALL_ACCESS,
                                          SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_IGNORE,
                                          commandLine.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr));
        // A name that is already registered ends here too, as an error; the existing service is
        // not changed.
        if (service.get() == nullptr) return platform::lastWindowsError();
        return std::unique_ptr<ScmService>(std::make_unique<WindowsScmService>(std::move(service)));
    }

private:
    ScHandle manager_;
};

class WindowsScmApi final : public ScmApi {
public:
    platform::Result<std::unique_ptr<ScmConnection>> connect() override {
        // The nulls choose the local machine and its active service database. Full access is
        // refused to a process without administrator rights, so connecting fails there before a
        // service is touched.
        ScHandle manager(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
        if (manager.get() == nullptr) return platform::lastWindowsError();
        return std::unique_ptr<ScmConnection>(std::make_unique<WindowsScmConnection>(std::move(manager)));
    }

    platform::Result<bool> isAdministrator() override {
        // A SID holds DWORD fields, while a plain byte array promises no such alignment.
        alignas(DWORD) BYTE sid[SECURITY_MAX_SID_SIZE];
        DWORD size = sizeof sid;
        if (!::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid, &size))
            return platform::lastWindowsError();
        BOOL member = FALSE;
        // The null token means the caller's own identity. An administrator's process that was not
        // elevated holds the group for denial only and so gives false.
        if (!::CheckTokenMembership(nullptr, sid, &member)) return platform::lastWindowsError();
        return member != FALSE;
    }
};

}  // namespace

std::unique_ptr<ScmApi> windowsScmApi() { return std::make_unique<WindowsScmApi>(); }

}  // namespace vyrn::service
