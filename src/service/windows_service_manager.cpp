/*
 * Installs, removes, starts and stops the Windows service, and handles its program, zone data and
 * directories along with the registration. An install stops the old service, places the files,
 * writes the marker and only then swaps the registration, so a failure before that leaves the old
 * registration standing; an uninstall stops the service, drops the registration and deletes the
 * files last. Service handles are released before the steps that need them gone. An installation
 * directory is cleaned out only when reasonToKeepDirectory finds nothing against it. Recovery
 * actions and the Event Log source are extras: their failure is logged and does not fail the
 * operation.
 */
#include "service/windows_service_manager.hpp"

#include <optional>
#include <utility>

#include "platform/log.hpp"
#include "platform/paths.hpp"
#include "service/install_checks.hpp"
#include "service/install_removal.hpp"
#include "service/service_waits.hpp"
#include "service/windows_install_files.hpp"

namespace vyrn::service {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using std::chrono::milliseconds;

namespace {

// What the installer puts in the install directory besides the configuration and the database.
constexpr std::string_view kPlacedFiles[] = {kWindowsProgramFileName, kZoneDataDirectoryName};

// The command line that starts the program: Windows splits an unquoted path at its first blank.
std::string commandLineFor(const fs::path& program) {
    std::string text = platform::pathUtf8(program);
    if (text.find_first_of(" \t") != std::string::npos) return "\"" + text + "\"";
    return text;
}

// The program a registered command line starts: the quoted part when it begins with a quote.
fs::path programOf(std::string_view commandLine) {
    // Arguments after the closing quote are dropped: "C:\Program Files\Vyrn\vyrn.exe" -x gives the
    // path alone. An unquoted line is taken whole, blanks included, and without a closing quote
    // the rest of the line is used.
    if (commandLine.starts_with('"')) {
        commandLine.remove_prefix(1);
        commandLine = commandLine.substr(0, commandLine.find('"'));
    }
    return platform::pathFromUtf8(commandLine);
}

// The port goes in as a JSON string without escaping, so it has to pass checkPort first, as
// installService sees to; 8080 gives {"Port":"8080"}.
std::string configText(std::string_view port) { return "{\"Port\":\"" + std::string(port) + "\"}\n"; }

platform::Error missingService(std::string_view serviceName, const platform::Error& cause) {
    return platform::Error("service " + std::string(serviceName) + " does not exist", cause);
}

// Not the opposite of isRunning: a failed query makes both false, so callers that act on one of
// them do nothing when the state cannot be read.
bool isStopped(const platform::Result<ServiceState>& state) { return state && *state == ServiceState::Stopped; }
// Any state but Stopped counts, so a service still on its way up or down is treated as running.
bool isRunning(const platform::Result<ServiceState>& state) { return state && *state != ServiceState::Stopped; }

}  // namespace

// Three growing delays, where the systemd unit has a single fixed one.
RecoveryActions serviceRecoveryActions() { return RecoveryActions{{30s, 60s, 120s}, std::chrono::hours(24), true}; }

// Every wait in this class goes through pause, so whoever builds the manager decides how, and
// whether, time passes between queries and retries.
WindowsServiceManager::WindowsServiceManager(std::unique_ptr<ScmApi> scm, std::unique_ptr<WindowsFolders> folders,
                                             Pause pause)
    : scm_(std::move(scm)), folders_(std::move(folders)), pause_(std::move(pause)) {}

// The arguments, the directory and the connection are checked before anything changes. The old
// service is stopped before its program is overwritten, as Windows refuses to open a running
// program for writing, but its registration goes only once the files and the marker are in place.
platform::Status WindowsServiceManager::installService(std::string_view serviceName, std::string_view sourcePath,
                                                       std::string_view port, std::string_view installDir) {
    if (auto checked = checkPort(port); !checked.ok()) return checked;
    const SystemDirectories system = systemDirectories();
    auto resolved = resolveInstallDirectory(installDir, system);
    if (!resolved) return resolved.error();
    const fs::path dir = *resolved;
    // Preferred separators, because this path ends up in the registered command line.
    const fs::path program = (dir / kWindowsProgramFileName).make_preferred();

    auto connection = connect();
    if (!connection) return connection.error();
    ScmConnection& scm = **connection;

    bool existed = false;
    // A service that cannot be opened is taken as not there; existed decides later whether an old
    // registration must go before the new one.
    if (auto service = scm.openService(serviceName)) {
        existed = true;
        if (auto stopped = stopForUpdate(**service); !stopped.ok()) return stopped;
        // Kept open, this handle would hold up the deletion in removeOldRegistration, which opens
        // one of its own.
        service->reset();
        pause_(kSettleAfterStop);
    }

    // What an earlier install made here stays recorded: a reinstall in place makes none of it.
    auto record = readInstallRecord(dir);
    if (!record) return platform::Error("failed to read installer marker", record.error());
    InstallRecord made;

    // Made here, the directory gets permissions of its own before the program goes in: what it
    // would inherit (outside Program Files) usually lets any user replace a program that runs as
    // LocalSystem. One that was there keeps its own.
    auto madeDir = makeProtectedDirectory(dir, platform::DirectoryAccess::Program);
    if (!madeDir) return platform::Error("failed to create install directory", madeDir.error());
    made.madeDirectory = *madeDir;
    const fs::path sourceFile = platform::pathFromUtf8(sourcePath);
    // Opened before the destination is touched, so an unreadable source cannot cost the installed
    // program its content.
    auto source = openForReading(sourceFile);
    if (!source) return platform::Error("failed to open source executable", source.error());
    // Run from the installed copy, the program is in place already, and emptying the destination
    // would empty the source.
    std::error_code sameFileError;
    // On a first install there is no program to compare with; equivalent then answers false and
    // the copy goes ahead. When both are the same file, the zone data is left alone as well.
    if (!fs::equivalent(sourceFile, program, sameFileError)) {
        if (auto copied = copyProgram(*source, program); !copied.ok()) return copied;
        // The zone data the program reads beside itself goes with it.
        const fs::path zones = sourceFile.parent_path() / kZoneDataDirectoryName;
        // Missing zone data is only worth a warning: the service still installs, and whatever zone
        // data an earlier install put there stays.
        if (fs::is_directory(zones, sameFileError)) {
            if (auto copied = replaceDirectoryTree(zones, dir / kZoneDataDirectoryName); !copied.ok()) {
                return platform::Error("failed to copy zone data", copied.error());
            }
        } else {
            platform::logWarn("No zone data beside the program; schedules in named time zones will not run",
                              {{"path", platform::pathUtf8(zones)}});
        }
    }

    // The configuration and the database (the sealed VMS password, the camera list) are for the
    // service and the administrators only.
    auto madeEtc = makeProtectedDirectory(dir / "etc", platform::DirectoryAccess::Private);
    if (!madeEtc) return platform::Error("failed to create etc directory", madeEtc.error());
    made.madeEtc = *madeEtc;
    auto madeVar = makeProtectedDirectory(dir / "var", platform::DirectoryAccess::Private);
    if (!madeVar) return platform::Error("failed to create var directory", madeVar.error());
    made.madeVar = *madeVar;
    // An existing config.json wins, so on a reinstall that finds one the port argument changes
    // nothing in it.
    auto madeConfig = writeFileIfMissing(dir / "etc" / "config.json", configText(port));
    if (!madeConfig) return madeConfig.error();
    made.madeConfig = *madeConfig;
    *record |= made;
    // Written once all four flags are known. A reinstall in place finds everything there and sets
    // none of them, so the merge with the earlier record is what keeps the fact that the installer
    // made the directories.
    if (auto marked = writeWindowsInstallerMarker(dir, *record); !marked.ok()) {
        return platform::Error("failed to write installer marker", marked.error());
    }

    // The new service takes the same name, so the old registration has to be gone before
    // createService.
    if (existed) {
        if (auto removed = removeOldRegistration(scm, serviceName, dir, system); !removed.ok()) return removed;
    }
    auto created =
        scm.createService({std::string(serviceName), std::string(kServiceDisplayName), commandLineFor(program)});
    if (!created) return platform::Error("failed to create service", created.error());
    // From here on the service is registered; the two calls below only log their failures, and the
    // install still succeeds.
    configureRecovery(**created);
    registerEventLogSource();

    platform::logInfo("Service installation completed. The service will start automatically on system boot.");
    platform::logInfo("To start the service immediately, run: vyrn -s");
    return {};
}

// The directory to clean comes from the registered command line, not from the caller. With purge
// false the configuration and the database stay; a directory that must be kept is reported as a
// warning, and the uninstall still counts as done.
platform::Status WindowsServiceManager::uninstallService(std::string_view serviceName, bool purge) {
    auto connection = connect();
    if (!connection) return connection.error();
    auto service = (*connection)->openService(serviceName);
    if (!service) return missingService(serviceName, service.error());

    if (isRunning((*service)->queryState())) {
        auto stopped = (*service)->stop();
        if (!stopped) return platform::Error("failed to stop service", stopped.error());
        // A service still running holds its program: removing the registration and then failing
        // on the program would leave an installation without a service.
        if (!isStopped(stopped)) {
            // stop() hands back the state it saw, so a service that is down at once skips this
            // wait.
            platform::logInfo("Waiting for service to stop...");
            if (!waitForStop(**service, kStopQueries, kStopInterval)) {
                return platform::Error("failed to stop service", platform::Error("service did not stop in time"));
            }
        }
        // Stopped is reported just before the process ends, and with it the hold on the program.
        pause_(kSettleAfterStop);
    }
    // Read while the registration still exists: after remove() nothing here would tell where the
    // program lies.
    auto commandLine = (*service)->commandLine();
    if (!commandLine) return platform::Error("failed to get service configuration", commandLine.error());
    if (auto removed = (*service)->remove(); !removed.ok()) {
        return platform::Error("failed to delete service", removed.error());
    }
    // The handles to the service and the manager are closed before the files are touched, since
    // the deletion completes only when the last handle to the service is gone.
    service->reset();
    connection->reset();
    removeEventLogSource();

    // Without a command line there is no directory to derive, so no file is removed and the
    // uninstall ends in success.
    if (commandLine->empty()) return {};
    const fs::path dir = canonicalInstallDirectory(programOf(*commandLine).parent_path());
    // No new installation takes part in an uninstall, hence nullopt where removeOldDirectory
    // passes the directory being installed to.
    if (auto reason = reasonToKeepDirectory(windowsComparable(dir), std::nullopt, holdsInstallerMarker(dir),
                                            systemDirectories())) {
        platform::logWarn("Installation directory left in place",
                          {{"path", platform::pathUtf8(dir)}, {"reason", *reason}});
        return {};
    }
    if (auto removed = removeInstalledFiles(dir, kPlacedFiles, purge); !removed.ok()) {
        return platform::Error("failed to remove installed files", removed.error());
    }
    if (!purge) platform::logInfo("Configuration and database kept", {{"path", platform::pathUtf8(dir)}});
    return {};
}

platform::Status WindowsServiceManager::startService(std::string_view serviceName) {
    auto connection = connect();
    if (!connection) return connection.error();
    auto service = (*connection)->openService(serviceName);
    if (!service) return missingService(serviceName, service.error());
    return (*service)->start();
}

// Succeeds only once the service is seen stopped, either in the answer to stop() or in one of at
// most kStopQueries later queries, each after a pause of kStopInterval.
platform::Status WindowsServiceManager::stopService(std::string_view serviceName) {
    auto connection = connect();
    if (!connection) return connection.error();
    auto service = (*connection)->openService(serviceName);
    if (!service) return missingService(serviceName, service.error());
    auto state = (*service)->stop();
    if (!state) return platform::Error("failed to stop service", state.error());
    if (isStopped(state)) return {};
    platform::logInfo("Waiting for service to stop...");
    for (int query = 0; query < kStopQueries; ++query) {
        pause_(kStopInterval);
        state = (*service)->queryState();
        // A failed query ends the wait at once and gives the caller the same error as running out
        // of queries.
        if (!state) break;
        if (isStopped(state)) return {};
    }
    return platform::Error("service did not stop in time");
}

// False also when the service manager cannot be reached or the service cannot be opened, so it
// does not prove that the name is free.
bool WindowsServiceManager::serviceExists(std::string_view serviceName) {
    auto connection = scm_->connect();
    return connection && (*connection)->openService(serviceName);
}

// A check that fails counts as not being an administrator.
bool WindowsServiceManager::isAdmin() {
    auto member = scm_->isAdministrator();
    return member && *member;
}

platform::Result<std::unique_ptr<ScmConnection>> WindowsServiceManager::connect() {
    auto connection = scm_->connect();
    if (!connection) return platform::Error("failed to connect to service manager", connection.error());
    return connection;
}

// Asks for the folders anew on each call; installService asks once and passes the answer on, so
// its checks all judge by the same list.
SystemDirectories WindowsServiceManager::systemDirectories() {
    return SystemDirectories::windows(folders_->systemFolders());
}

// Restricts only what makeDirectoryTree made, outermost first: for D:\Apps\Vyrn with neither level
// there, both D:\Apps and D:\Apps\Vyrn get the access, while a directory that existed keeps its
// own. The result is true when at least one was made, which installService records in the marker.
platform::Result<bool> WindowsServiceManager::makeProtectedDirectory(const fs::path& dir,
                                                                     platform::DirectoryAccess access) {
    auto made = makeDirectoryTree(dir);
    if (!made) return made.error();
    for (const auto& each : *made) {
        if (auto restricted = folders_->restrictAccess(each, access); !restricted.ok()) return restricted.error();
    }
    return !made->empty();
}

// Pauses before each query, the first included, because callers have just asked for the stop: 5
// queries at 2 s wait 10 s at most. False means either that time ran out or that a query failed,
// and only the log tells the two apart.
bool WindowsServiceManager::waitForStop(ScmService& service, int queries, milliseconds interval) {
    for (int query = 0; query < queries; ++query) {
        pause_(interval);
        auto state = service.queryState();
        if (!state) {
            platform::logWarn("Error querying service status", {{"err", state.error().text()}});
            return false;
        }
        if (*state == ServiceState::Stopped) {
            platform::logInfo("Service stopped successfully");
            return true;
        }
    }
    return false;
}

platform::Status WindowsServiceManager::stopForUpdate(ScmService& service) {
    platform::logInfo("Service exists, stopping for update...");
    // An already stopped service needs no wait; one whose state cannot be read passes here too.
    if (!isRunning(service.queryState())) return {};
    platform::logInfo("Stopping existing service for update...");
    if (auto stopped = service.stop(); !stopped) {
        return platform::Error("failed to stop existing service", stopped.error());
    }
    platform::logInfo("Waiting for service to stop...");
    // The result is not needed, as the query that follows decides; a service that stops just after
    // the last round still counts as stopped.
    waitForStop(service, kUpdateStopQueries, kUpdateStopInterval);
    if (isRunning(service.queryState())) return platform::Error("service failed to stop within timeout period");
    return {};
}

// Only the opening is retried, since a program that has just ended may be held for a moment
// longer. Once copying has begun the source stream is partly used up, so a second try would write
// a truncated program; such a failure is returned at once.
platform::Status WindowsServiceManager::copyProgram(std::istream& source, const fs::path& destination) {
    for (int attempt = 1;; ++attempt) {
        auto target = createOrTruncate(destination);
        if (target) {
            if (auto copied = copyAndClose(source, std::move(*target), destination); !copied.ok()) {
                return platform::Error("failed to copy executable", copied.error());
            }
            return {};
        }
        // Checked before the pause, so the last failure returns without waiting: 3 attempts would
        // mean 2 pauses.
        if (attempt == kCopyAttempts) {
            return platform::Error("failed to create destination executable after retries", target.error());
        }
        platform::logWarn("File appears to be in use, retrying...",
                          {{"attempt", attempt}, {"err", target.error().text()}});
        pause_(kCopyRetryPause);
    }
}

// Deletes the registration first and cleans the old directory afterwards. Errors about the
// registration stop the install, while trouble with the old files is only logged, because
// removeOldDirectory returns nothing.
platform::Status WindowsServiceManager::removeOldRegistration(ScmConnection& scm, std::string_view serviceName,
                                                              const fs::path& installDir,
                                                              const SystemDirectories& system) {
    platform::logInfo("Service exists, performing clean reinstall...");
    std::string commandLine;
    {
        auto service = scm.openService(serviceName);
        if (!service) return platform::Error("failed to open existing service", service.error());
        auto configured = (*service)->commandLine();
        if (!configured) return platform::Error("failed to get service configuration", configured.error());
        // Moved out of the block, as the path is needed after the handle is closed and the
        // registration is gone.
        commandLine = std::move(*configured);
        // Looked at again because copying the files took time since stopForUpdate, and the service
        // may have been started meanwhile.
        if (isRunning((*service)->queryState())) {
            platform::logInfo("Stopping existing service...");
            if (auto stopped = (*service)->stop(); !stopped) {
                return platform::Error("failed to stop existing service", stopped.error());
            }
            waitForStop(**service, kUpdateStopQueries, kUpdateStopInterval);
        }
        if (auto removed = (*service)->remove(); !removed.ok()) {
            return platform::Error("failed to delete existing service", removed.error());
        }
        // Released here: the deletion completes only when no handle to the service is left, and
        // the new registration takes its name.
    }
    if (!commandLine.empty()) removeOldDirectory(programOf(commandLine).parent_path(), installDir, system);
    platform::logInfo("Existing service removed, proceeding with fresh installation...");
    return {};
}

// Clears the program and zone data from the place the old registration pointed to, unless that is
// the new install directory or there is a reason to keep it. It runs after the new files are in
// place, so mistaking the new directory for an old one would delete what was just installed.
void WindowsServiceManager::removeOldDirectory(const fs::path& oldDir, const fs::path& installDir,
                                               const SystemDirectories& system) {
    const fs::path dir = canonicalInstallDirectory(oldDir);
    // The comparable forms serve only for comparing; file operations and log messages use dir
    // itself.
    const fs::path comparable = windowsComparable(dir);
    const fs::path comparableInstallDir = windowsComparable(canonicalInstallDirectory(installDir));
    // A reinstall in place, whatever the letter case or separators the old registration used.
    if (comparable == comparableInstallDir) return;
    const std::string path = platform::pathUtf8(dir);
    if (auto reason = reasonToKeepDirectory(comparable, comparableInstallDir, holdsInstallerMarker(dir), system)) {
        platform::logWarn("Old installation directory left in place", {{"path", path}, {"reason", *reason}});
        return;
    }
    // The new installation starts from its own etc\ and var\; the old configuration and database
    // stay where they were, for the administrator to move or delete.
    platform::logInfo("Removing old installation directory", {{"path", path}});
    if (auto removed = removeInstalledFiles(dir, kPlacedFiles, /*purge=*/false); !removed.ok()) {
        platform::logWarn("Failed to remove old installation directory",
                          {{"path", path}, {"err", removed.error().text()}});
        return;
    }
    platform::logInfo("Configuration and database kept", {{"path", path}});
}

// Called after the service is registered, so a failure costs only the automatic restart and is not
// passed on.
void WindowsServiceManager::configureRecovery(ScmService& service) {
    if (auto configured = service.setRecoveryActions(serviceRecoveryActions()); !configured.ok()) {
        platform::logWarn("Failed to configure recovery actions",
                          {{"err", platform::Error("failed to set recovery actions", configured.error()).text()}});
        platform::logInfo("Service will work normally, but may not restart automatically on failure");
    }
}

void WindowsServiceManager::registerEventLogSource() {
    // Without an eventLogSources_ object there is nothing to register with, and the step is
    // skipped silently, as it is on removal.
    if (!eventLogSources_) return;
    if (auto registered = eventLogSources_->registerSource(); !registered.ok()) {
        platform::logWarn("Failed to register the Event Log source",
                          {{"source", kEventLogSource}, {"err", registered.error().text()}});
    }
}

void WindowsServiceManager::removeEventLogSource() {
    if (!eventLogSources_) return;
    if (auto removed = eventLogSources_->removeSource(); !removed.ok()) {
        platform::logWarn("Failed to remove the Event Log source",
                          {{"source", kEventLogSource}, {"err", removed.error().text()}});
    }
}

}  // namespace vyrn::service
