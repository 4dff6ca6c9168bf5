// The platform's choices on Windows: the Windows service control manager manages the service.
#include <windows.h>
// After <windows.h>, which it needs.
#include <tlhelp32.h>

#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/clock.hpp"
#include "platform/fatal.hpp"
#include "platform/log.hpp"
#include "platform/windows_text.hpp"
#include "service/event_log.hpp"
#include "service/scm_api.hpp"
#include "service/service_control_loop.hpp"
#include "service/service_manager.hpp"
#include "service/service_runtime.hpp"
#include "service/windows_service_manager.hpp"

namespace vyrn::service {

namespace {

static_assert(kControlStop == SERVICE_CONTROL_STOP);
static_assert(kControlPause == SERVICE_CONTROL_PAUSE);
static_assert(kControlContinue == SERVICE_CONTROL_CONTINUE);
static_assert(kControlInterrogate == SERVICE_CONTROL_INTERROGATE);
static_assert(kControlShutdown == SERVICE_CONTROL_SHUTDOWN);
static_assert(kAcceptStop == SERVICE_ACCEPT_STOP);
static_assert(kAcceptShutdown == SERVICE_ACCEPT_SHUTDOWN);

// A kernel object handle, closed with the object.
class KernelHandle {
public:
    explicit KernelHandle(HANDLE handle) : handle_(handle) {}
    ~KernelHandle() {
        if (valid()) ::CloseHandle(handle_);
    }
    KernelHandle(const KernelHandle&) = delete;
    KernelHandle& operator=(const KernelHandle&) = delete;

    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

struct ProcessEntry {
    DWORD id = 0;
    DWORD parentId = 0;
    std::wstring image;  // the program's file name
};

platform::Result<std::vector<ProcessEntry>> listProcesses() {
    KernelHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.valid()) return platform::Error("failed to list processes", platform::lastWindowsError());
    std::vector<ProcessEntry> processes;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more; more = ::Process32NextW(snapshot.get(), &entry)) {
        processes.push_back({entry.th32ProcessID, entry.th32ParentProcessID, entry.szExeFile});
    }
    if (DWORD error = ::GetLastError(); error != ERROR_NO_MORE_FILES) {
        return platform::Error("failed to list processes", platform::Error(platform::windowsErrorText(error)));
    }
    return processes;
}

const ProcessEntry* findProcess(const std::vector<ProcessEntry>& processes, DWORD id) {
    for (const auto& process : processes) {
        if (process.id == id) return &process;
    }
    return nullptr;
}

// Reports to the service manager through the handle the control handler's registration gave.
class ScmStatusReporter final : public StatusReporter {
public:
    void attach(SERVICE_STATUS_HANDLE handle) { handle_ = handle; }

    void report(const ServiceStatus& status) override {
        const bool pending = status.state == ServiceState::StartPending || status.state == ServiceState::StopPending;
        // A pending state counts its reports, so the manager sees progress; a settled one resets.
        checkPoint_ = pending ? checkPoint_ + 1 : 0;
        SERVICE_STATUS reported{};
        reported.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
        reported.dwCurrentState = static_cast<DWORD>(status.state);
        reported.dwControlsAccepted = status.acceptedControls;
        reported.dwWin32ExitCode = NO_ERROR;
        reported.dwCheckPoint = checkPoint_;
        reported.dwWaitHint = static_cast<DWORD>(status.waitHint.count());
        if (!::SetServiceStatus(handle_, &reported)) {
            platform::logWarn("Failed to report the service status", {{"err", platform::lastWindowsError().text()}});
        }
    }

private:
    SERVICE_STATUS_HANDLE handle_ = nullptr;
    DWORD checkPoint_ = 0;
};

// The service being run. The dispatcher calls its entry point without a context, so runService
// leaves this where the entry point finds it; it outlives the dispatcher, and with it every call
// of the control handler.
struct ServiceRun {
    ServiceRun(std::wstring serviceName, std::function<void(ServiceNotifier&)> server, std::function<void()> stop)
        : name(std::move(serviceName)), runServer(std::move(server)), requestStop(std::move(stop)) {}

    std::wstring name;
    std::function<void(ServiceNotifier&)> runServer;
    std::function<void()> requestStop;
    ScmStatusReporter reporter;
    ServiceControlLoop loop{reporter, platform::systemClock()};
};
ServiceRun* activeRun = nullptr;

// Runs on the dispatcher's thread: requests are handed to the loop, which answers them in turn.
DWORD WINAPI handleControl(DWORD control, DWORD, void*, void* context) {
    static_cast<ServiceControlLoop*>(context)->post(control);
    return NO_ERROR;
}

void WINAPI serviceMain(DWORD, wchar_t**) {
    ServiceRun& run = *activeRun;
    SERVICE_STATUS_HANDLE handle = ::RegisterServiceCtrlHandlerExW(run.name.c_str(), handleControl, &run.loop);
    if (handle == nullptr) {
        platform::logError("Failed to register the service control handler",
                           {{"err", platform::lastWindowsError().text()}});
        return;
    }
    run.reporter.attach(handle);
    // The service manager is told of the start and the stop directly; the notifier has nothing to
    // add. Owned by the server's thread, which a timed-out stop leaves running.
    auto server = [runServer = run.runServer, notifier = std::make_shared<SilentNotifier>()] { runServer(*notifier); };
    run.loop.run(server, run.requestStop);
    run.reporter.report({ServiceState::Stopped, 0, {}});
}

}  // namespace

std::unique_ptr<ServiceManager> platformServiceManager() {
    auto manager = std::make_unique<WindowsServiceManager>(
        windowsScmApi(), [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); });
    manager->useEventLogSources(windowsEventLogSources());
    return manager;
}

// Started by the service manager, the process is a child of services.exe in session 0, the
// non-interactive session of services.
// Wine's ntdll exports its version; Windows' has no such function.
bool runningUnderWine() {
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

platform::Result<bool> isWindowsService() {
    auto processes = listProcesses();
    if (!processes) return processes.error();
    const ProcessEntry* self = findProcess(*processes, ::GetCurrentProcessId());
    const ProcessEntry* parent = self != nullptr ? findProcess(*processes, self->parentId) : nullptr;
    if (parent == nullptr) return false;
    if (::CompareStringOrdinal(parent->image.c_str(), -1, L"services.exe", -1, TRUE) != CSTR_EQUAL) return false;
    DWORD session = 0;
    if (!::ProcessIdToSessionId(parent->id, &session)) {
        return platform::Error("failed to read the session of services.exe", platform::lastWindowsError());
    }
    // Windows runs services.exe and its services in session 0 only. Wine runs everything in
    // session 1, its services.exe included, so there the parent alone decides.
    return session == 0 || runningUnderWine();
}

std::string_view defaultInstallDirectory() { return "C:\\Program Files\\Vyrn"; }

std::string_view serviceKindName() { return "Windows service"; }

std::string_view serviceAdministratorName() { return "an administrator"; }

void runService(std::string_view name, const std::function<void(ServiceNotifier&)>& runServer,
                const std::function<void()>& requestStop) {
    ServiceRun run(platform::widen(name), runServer, requestStop);
    activeRun = &run;
    SERVICE_TABLE_ENTRYW table[] = {{run.name.data(), serviceMain}, {nullptr, nullptr}};
    // Returns once the service has reported stopped.
    const bool dispatched = ::StartServiceCtrlDispatcherW(table) != FALSE;
    activeRun = nullptr;
    if (!dispatched) platform::fatal("Service failed: " + platform::lastWindowsError().text());
}

}  // namespace vyrn::service
