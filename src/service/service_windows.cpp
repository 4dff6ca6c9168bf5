// The platform's choices on Windows: the Windows service control manager manages the service.
#include <windows.h>
// After <windows.h>, which it needs.
#include <winternl.h>

#include <algorithm>
#include <cstdint>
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
#include "service/service_process_check.hpp"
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

// The system's processes as NtQuerySystemInformation lists them: numbers, parents, sessions and
// program names come with the list, so no process is opened. (Opening services.exe to ask for its
// session fails since Windows 8.1, which runs it as a protected process.)
platform::Result<std::vector<ProcessRecord>> listProcesses() {
    constexpr NTSTATUS kLengthMismatch = static_cast<NTSTATUS>(0xC0000004L);  // STATUS_INFO_LENGTH_MISMATCH
    // Whole records, for their alignment; processes may start between the asking and the reading.
    std::vector<SYSTEM_PROCESS_INFORMATION> buffer(256);
    for (;;) {
        ULONG needed = 0;
        const ULONG size = static_cast<ULONG>(buffer.size() * sizeof(SYSTEM_PROCESS_INFORMATION));
        NTSTATUS status = ::NtQuerySystemInformation(SystemProcessInformation, buffer.data(), size, &needed);
        if (status == kLengthMismatch) {
            buffer.resize(std::max<std::size_t>(buffer.size() * 2, needed / sizeof(SYSTEM_PROCESS_INFORMATION) + 64));
            continue;
        }
        if (status < 0) {
            return platform::Error("failed to list processes",
                                   platform::Error(platform::windowsErrorText(::RtlNtStatusToDosError(status))));
        }
        break;
    }
    std::vector<ProcessRecord> processes;
    const auto* at = reinterpret_cast<const BYTE*>(buffer.data());
    for (;;) {
        const auto& entry = *reinterpret_cast<const SYSTEM_PROCESS_INFORMATION*>(at);
        ProcessRecord process;
        process.id = reinterpret_cast<std::uintptr_t>(entry.UniqueProcessId);
        process.parentId = reinterpret_cast<std::uintptr_t>(entry.InheritedFromUniqueProcessId);
        process.sessionId = entry.SessionId;
        process.createdAt = static_cast<std::uint64_t>(entry.CreateTime.QuadPart);
        if (entry.ImageName.Buffer != nullptr) {
            process.image =
                platform::narrow(std::wstring(entry.ImageName.Buffer, entry.ImageName.Length / sizeof(wchar_t)));
        }
        processes.push_back(std::move(process));
        if (entry.NextEntryOffset == 0) break;
        at += entry.NextEntryOffset;
    }
    return processes;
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
        // A service-specific code tells the service manager that the service failed.
        reported.dwWin32ExitCode = status.serviceExitCode != 0 ? ERROR_SERVICE_SPECIFIC_ERROR : NO_ERROR;
        reported.dwServiceSpecificExitCode = status.serviceExitCode;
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
}

}  // namespace

std::unique_ptr<ServiceManager> platformServiceManager() {
    auto manager = std::make_unique<WindowsServiceManager>(
        windowsScmApi(), systemWindowsFolders(),
        [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); });
    manager->useEventLogSources(windowsEventLogSources());
    return manager;
}

// Wine's ntdll exports its version; Windows' has no such function.
bool runningUnderWine() {
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

platform::Result<bool> isWindowsService() {
    auto processes = listProcesses();
    if (!processes) return processes.error();
    return startedByServiceManager(*processes, ::GetCurrentProcessId(), runningUnderWine());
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
