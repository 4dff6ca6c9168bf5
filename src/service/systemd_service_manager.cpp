/*
 * Installs, removes, starts and stops a systemd service by running systemctl and a few account
 * tools, and by writing the unit file and the install directory itself. An install checks the port
 * and the directory before it changes anything, then stops a present service, places the files,
 * records what it made, prepares the account and registers the unit last. An uninstall finds the
 * install directory through the unit file, so it has to read that file before deleting it. Stops
 * are only requested from systemctl; the code then polls the state, with pause_ between looks. A
 * step that fails ends the operation with an error, and the steps before it are not undone.
 */
#include "service/systemd_service_manager.hpp"

#include <unistd.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <thread>
#include <utility>

#include "platform/log.hpp"
#include "platform/text.hpp"
#include "service/install_checks.hpp"
#include "service/install_files.hpp"
#include "service/install_removal.hpp"
#include "service/service_waits.hpp"
#include "service/systemd_unit.hpp"

namespace vyrn::service {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

namespace {

// What the installer puts in the install directory besides the configuration and the database:
// the program, and the copy of it that an interrupted install may have left.
constexpr std::string_view kPlacedFiles[] = {kProgramFileName, "vyrn.new"};

// The suffix is added without a look at the name: "vyrn" gives "vyrn.service", and a name that
// already ends in ".service" would get it twice.
std::string unitName(std::string_view serviceName) { return std::string(serviceName) + ".service"; }

// What a program that ended badly said, or its status when it said nothing.
platform::Error commandFailure(const std::string& program, const CommandOutput& result) {
    if (!result.output.empty()) return platform::Error(result.output);
    // For a chown that printed nothing and ended with 1, the text is "chown exited with status 1".
    return platform::Error(program + " exited with status " + std::to_string(result.exitStatus));
}

// The directory made canonical as far as it exists, without a trailing '/'.
std::filesystem::path canonicalDirectory(const std::filesystem::path& dir) {
    // Taking an error code keeps weakly_canonical from throwing, so a path that cannot be resolved
    // leads to the fallback below.
    std::error_code error;
    auto canonical = std::filesystem::weakly_canonical(dir, error);
    // The fallback works on the text alone: "/opt/a/../vyrn" becomes "/opt/vyrn", but symbolic
    // links stay unresolved.
    if (error) canonical = dir.lexically_normal();
    // "/opt/vyrn/" has an empty last element, so its parent is "/opt/vyrn". Without this step the
    // two spellings would compare unequal, and removeOldDirectory would take a reinstall in place
    // for a move. The root has no file name either and is left as it is.
    if (!canonical.has_filename() && canonical != canonical.root_path()) canonical = canonical.parent_path();
    return canonical;
}

// The port goes into the JSON string without escaping, so it must hold no quote or backslash;
// installService runs checkPort before any text is built from it. "8080" gives {"Port":"8080"} and
// a newline.
std::string configText(std::string_view port) { return "{\"Port\":\"" + std::string(port) + "\"}\n"; }

// The port the service will serve on: that of the config.json kept from an earlier install, whose
// "Port" (in any letter case, as the program reads it) stays in force, else the install's.
std::string portInForce(const std::filesystem::path& configFile, std::string_view installPort) {
    // A config.json that is missing, unreadable or not a JSON object is no error here: each of
    // these cases falls back to the install's port.
    auto opened = platform::openForReading(configFile);
    if (!opened.error.ok()) return std::string(installPort);
    auto text = platform::readAll(opened.fd.get(), configFile);
    if (!text) return std::string(installPort);
    // The last argument turns exceptions off. Malformed text then yields a discarded value, which
    // is not an object and so takes the fallback on the next line.
    auto config = nlohmann::json::parse(*text, nullptr, false);
    if (!config.is_object()) return std::string(installPort);
    for (const auto& [key, value] : config.items()) {
        // Only a non-empty string counts: {"Port":8080} holds a number and is passed over, as is
        // {"Port":""}. The first key that qualifies ends the search.
        if (platform::equalsIgnoreCase(key, "Port") && value.is_string() && !value.get<std::string>().empty()) {
            return value.get<std::string>();
        }
    }
    return std::string(installPort);
}

}  // namespace

void pauseFor(milliseconds duration) { std::this_thread::sleep_for(duration); }

// Takes ownership of the runner. Neither it nor the pause is checked before use, so the runner
// must not be null and the pause must hold a callable.
SystemdServiceManager::SystemdServiceManager(std::unique_ptr<CommandRunner> runner, SystemdLayout layout, Pause pause)
    : runner_(std::move(runner)), layout_(std::move(layout)), pause_(std::move(pause)) {}

// The order matters: the service is stopped before its program file is replaced, the directories
// exist before config.json is written into one of them, and the old registration goes before the
// new unit is written under the same name.
platform::Status SystemdServiceManager::installService(std::string_view serviceName, std::string_view sourcePath,
                                                       std::string_view port, std::string_view installDir) {
    if (auto checked = checkPort(port); !checked.ok()) return checked;
    auto resolved = resolveInstallDirectory(installDir, SystemDirectories::posix());
    if (!resolved) return resolved.error();
    const std::filesystem::path dir = *resolved;
    const std::filesystem::path program = dir / kProgramFileName;
    if (!systemdTakesDirectory(dir.string())) {
        return platform::Error("refusing to install into " + dir.string() +
                               ": systemd runs no service from a path with quotes, backslashes, control characters "
                               "or a final space");
    }
    // A service that cannot reach its program fails at every start, and systemd starts it again
    // every 30 s for ever: refused before anything is changed.
    auto way = directoriesOnTheWay(dir);
    if (!way) return platform::Error("failed to check install directory", way.error());
    // A value here is the reason to refuse; an empty optional lets the install go on.
    if (auto reason = reasonAccountCannotReach(*way, lookUpAccount(layout_.user))) {
        return platform::Error("refusing to install into " + dir.string() + ": " + *reason);
    }
    const std::string unit = unitName(serviceName);

    // Asked once and kept, because the answer steers two distant steps: the stop before the files
    // are replaced and the removal of the old registration after them.
    const bool existed = serviceExists(serviceName);
    if (existed) {
        if (auto stopped = stopForUpdate(unit); !stopped.ok()) return stopped;
    }

    // What an earlier install made here stays recorded: a reinstall in place makes none of it.
    auto record = readInstallRecord(dir);
    // The earlier record has to be read before writeInstallerMarker replaces it below. If it
    // cannot be read, the install ends before any file is placed.
    if (!record) return platform::Error("failed to read installer marker", record.error());
    // Holds what this run creates, apart from what the earlier record says, until both are merged
    // just before the marker is written.
    InstallRecord made;

    auto madeDir = makeInstallDirectory(dir);
    if (!madeDir) return platform::Error("failed to create install directory", madeDir.error());
    made.madeDirectory = *madeDir;
    // This one descriptor serves every attempt copyProgram makes, so the source is not reopened
    // between retries.
    auto source = platform::openForReading(std::filesystem::path(sourcePath));
    if (!source.error.ok()) return platform::Error("failed to open source executable", source.error.error());
    if (auto copied = copyProgram(source.fd.get(), program); !copied.ok()) return copied;

    // The result tells a directory made now from one that was already there. prepareServiceUser
    // relies on that difference when it decides whose owner to change.
    auto madeEtc = makeInstallDirectory(dir / "etc");
    if (!madeEtc) return platform::Error("failed to create etc directory", madeEtc.error());
    made.madeEtc = *madeEtc;
    auto madeVar = makeInstallDirectory(dir / "var");
    if (!madeVar) return platform::Error("failed to create var directory", madeVar.error());
    made.madeVar = *madeVar;
    auto madeConfig = writeConfigIfMissing(dir / "etc", port);
    if (!madeConfig) return madeConfig.error();
    made.madeConfig = *madeConfig;
    *record |= made;
    // Written before the account and the unit are dealt with, so that a failure in those later
    // steps still leaves a record of what was made for the next install to read.
    if (auto marked = writeInstallerMarker(dir, *record); !marked.ok()) {
        return platform::Error("failed to write installer marker", marked.error());
    }
    // Gets the merged record, not just this run's: on a reinstall, etc and var already exist, yet
    // they still count as the installer's own.
    if (auto prepared = prepareServiceUser(dir, *record); !prepared.ok()) return prepared;

    if (existed) {
        if (auto removed = removeOldRegistration(unit, dir); !removed.ok()) return removed;
    }
    // The port is read back from config.json because writeConfigIfMissing may have kept an older
    // file. If that file says "443" and the install was asked for "8080", the unit is built for
    // 443.
    if (auto registered = registerUnit(unit, dir, portInForce(dir / "etc" / "config.json", port)); !registered.ok()) {
        return registered;
    }

    platform::logInfo("Service installation completed. The service will start automatically on system boot.");
    platform::logInfo("To start the service immediately, run: vyrn -s");
    return {};
}

// Works from the registration inwards: the service is stopped, the unit is disabled and deleted,
// and the installed files go last, once systemd no longer refers to them.
platform::Status SystemdServiceManager::uninstallService(std::string_view serviceName, bool purge) {
    const std::string unit = unitName(serviceName);
    if (auto loaded = checkLoaded(unit); !loaded.ok()) {
        return platform::Error("service " + std::string(serviceName) + " does not exist", loaded.error());
    }
    if (auto state = queryState(unit); state && *state != State::Stopped) {
        if (auto stopped = requestStop(unit); !stopped.ok()) {
            return platform::Error("failed to stop service", stopped.error());
        }
        // A service still running would lose its unit and keep running from the removed files.
        platform::logInfo("Waiting for service to stop...");
        if (!waitForStop(unit, kStopQueries, kStopInterval)) {
            return platform::Error("failed to stop service", platform::Error("service did not stop in time"));
        }
    }
    // Must come before removeUnitFile: the unit file is the only source used here for the path of
    // the program, and so for the directory to clean up.
    auto executable = installedExecutable(unit);
    if (!executable) return platform::Error("failed to get service configuration", executable.error());

    // Done while the unit file is still there, so that systemctl can find the unit whose links it
    // is to remove.
    if (auto disabled = systemctl({"disable", unit}); !disabled.ok()) {
        return platform::Error("failed to delete service", disabled.error());
    }
    if (auto removed = removeUnitFile(unit); !removed.ok())
        return platform::Error("failed to delete service", removed.error());
    // systemd keeps units in memory; the reload makes it notice that the file is gone.
    if (auto reloaded = systemctl({"daemon-reload"}); !reloaded.ok()) {
        return platform::Error("failed to delete service", reloaded.error());
    }

    // The program lies directly in the install directory, so its parent is that directory:
    // "/opt/vyrn/prog" gives "/opt/vyrn".
    const std::filesystem::path dir = canonicalDirectory(executable->parent_path());
    // There is no new installation to compare with, hence the nullopt. A reason to keep the
    // directory is logged and the uninstall still succeeds, since the service itself has been
    // removed.
    if (auto reason = reasonToKeepDirectory(dir, std::nullopt, holdsInstallerMarker(dir), SystemDirectories::posix())) {
        platform::logWarn("Installation directory left in place", {{"path", dir.string()}, {"reason", *reason}});
        return {};
    }
    if (auto removed = removeInstalledFiles(dir, kPlacedFiles, purge); !removed.ok()) {
        return platform::Error("failed to remove installed files", removed.error());
    }
    if (!purge) platform::logInfo("Configuration and database kept", {{"path", dir.string()}});
    return {};
}

platform::Status SystemdServiceManager::startService(std::string_view serviceName) {
    const std::string unit = unitName(serviceName);
    if (auto loaded = checkLoaded(unit); !loaded.ok()) {
        return platform::Error("service " + std::string(serviceName) + " does not exist", loaded.error());
    }
    // With --no-block systemctl returns once the job is queued. Success means that the start was
    // accepted, not that the service is running.
    return systemctl({"start", "--no-block", unit});
}

// Success means a look at the state has seen the service stopped; an accepted stop request alone
// is not enough.
platform::Status SystemdServiceManager::stopService(std::string_view serviceName) {
    const std::string unit = unitName(serviceName);
    if (auto loaded = checkLoaded(unit); !loaded.ok()) {
        return platform::Error("service " + std::string(serviceName) + " does not exist", loaded.error());
    }
    if (auto stopped = requestStop(unit); !stopped.ok()) {
        return platform::Error("failed to stop service", stopped.error());
    }
    platform::logInfo("Waiting for service to stop...");
    // Each look comes after a pause, so even a service that was already stopped costs one
    // kStopInterval. A failed query ends the loop early and gives the same error as running out of
    // looks.
    for (int query = 0; query < kStopQueries; ++query) {
        pause_(kStopInterval);
        auto state = queryState(unit);
        if (!state) break;
        if (*state == State::Stopped) return {};
    }
    return platform::Error("service did not stop in time");
}

bool SystemdServiceManager::serviceExists(std::string_view serviceName) {
    // The reason is dropped, so a systemctl that could not be run also reads as "does not exist".
    return checkLoaded(unitName(serviceName)).ok();
}

// The effective user ID counts, so a process raised to root by sudo qualifies.
bool SystemdServiceManager::isAdmin() { return ::geteuid() == 0; }

// The list is taken by value so that the program name can be put in front: {"enable",
// "vyrn.service"} runs "systemctl enable vyrn.service". A program that could not be run and one
// that ran and failed both end as an error.
platform::Status SystemdServiceManager::systemctl(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "systemctl");
    auto result = runner_->run(arguments);
    if (!result) return result.error();
    if (result->exitStatus != 0) return commandFailure("systemctl", *result);
    return {};
}

platform::Status SystemdServiceManager::checkLoaded(const std::string& unit) {
    // The answer is in the text, not the exit status: systemctl show also exits with 0 for a unit
    // it does not know and prints "not-found".
    auto result = runner_->run({"systemctl", "show", "--property=LoadState", "--value", unit});
    if (!result) return result.error();
    if (result->exitStatus != 0) return commandFailure("systemctl", *result);
    // The comparison is exact, so it counts on the runner handing over the output without its
    // final newline. Other load states, such as "masked", are treated as not loaded.
    if (result->output != "loaded") return platform::Error("not loaded");
    return {};
}

// Reduces systemd's ActiveState to the four states used here. The callers mostly ask whether it is
// Stopped, so what maps to that value decides when a wait ends.
platform::Result<SystemdServiceManager::State> SystemdServiceManager::queryState(const std::string& unit) {
    auto result = runner_->run({"systemctl", "show", "--property=ActiveState", "--value", unit});
    if (!result) return platform::Error("failed to query service state", result.error());
    if (result->exitStatus != 0) {
        return platform::Error("failed to query service state", commandFailure("systemctl", *result));
    }
    const std::string& state = result->output;
    // A service that crashed is "failed", not "inactive". It has no more to stop, and without this
    // case a wait for it would end in an error.
    if (state == "inactive" || state == "failed") return State::Stopped;
    if (state == "activating") return State::StartPending;
    if (state == "deactivating") return State::StopPending;
    if (state == "active" || state == "reloading") return State::Running;
    // A word not listed above is an error rather than a guess, so a service in an unfamiliar state
    // is not mistaken for a stopped one.
    return platform::Error("failed to query service state: unknown state \"" + state + "\"");
}

platform::Status SystemdServiceManager::requestStop(const std::string& unit) {
    // Returns as soon as the job is queued. The caller does the waiting, so its number of looks
    // sets the limit instead of systemctl's own wait.
    return systemctl({"stop", "--no-block", unit});
}

// False covers both a failed query and running out of looks. uninstallService treats it as a
// failure, while stopForUpdate ignores it and asks for the state once more.
bool SystemdServiceManager::waitForStop(const std::string& unit, int queries, milliseconds interval) {
    for (int query = 0; query < queries; ++query) {
        pause_(interval);
        auto state = queryState(unit);
        if (!state) {
            platform::logWarn("Error querying service status", {{"err", state.error().text()}});
            return false;
        }
        if (*state == State::Stopped) {
            platform::logInfo("Service stopped successfully");
            return true;
        }
    }
    return false;
}

// Reads the file in layout_.unitDirectory instead of asking systemctl, so a loaded unit that has
// no file there ends in an error.
platform::Result<std::filesystem::path> SystemdServiceManager::installedExecutable(const std::string& unit) {
    const std::filesystem::path file = unitFile(unit);
    auto opened = platform::openForReading(file);
    if (!opened.error.ok()) return opened.error.error();
    auto text = platform::readAll(opened.fd.get(), file);
    if (!text) return text.error();
    auto executable = unitExecutable(*text);
    if (!executable) return platform::Error(file.string(), executable.error());
    return std::filesystem::path(*executable);
}

std::filesystem::path SystemdServiceManager::unitFile(const std::string& unit) const {
    return layout_.unitDirectory / unit;
}

platform::Status SystemdServiceManager::removeUnitFile(const std::string& unit) const {
    std::error_code error;
    // A missing file makes remove return false without setting the error, so only a real failure
    // is reported below.
    std::filesystem::remove(unitFile(unit), error);
    if (error) return platform::Error("remove " + unitFile(unit).string() + ": " + error.message());
    return {};
}

platform::Status SystemdServiceManager::stopForUpdate(const std::string& unit) {
    platform::logInfo("Service exists, stopping for update...");
    if (auto state = queryState(unit); state && *state != State::Stopped) {
        platform::logInfo("Stopping existing service for update...");
        if (auto stopped = requestStop(unit); !stopped.ok()) {
            return platform::Error("failed to stop existing service", stopped.error());
        }
        platform::logInfo("Waiting for service to stop...");
        // The result is left unused on purpose of the check that follows: a service that stops
        // just after the last look is still accepted.
        waitForStop(unit, kUpdateStopQueries, kUpdateStopInterval);
        if (auto last = queryState(unit); last && *last != State::Stopped) {
            return platform::Error("service failed to stop within timeout period");
        }
    }
    // This pause is also taken when the service was already stopped, before the program file is
    // replaced.
    pause_(kSettleAfterStop);
    return {};
}

platform::Status SystemdServiceManager::copyProgram(int sourceFd, const std::filesystem::path& destination) {
    // The loop has no condition of its own and ends only through a return. kCopyAttempts must be
    // at least 1, or the equality below is never met.
    for (int attempt = 1;; ++attempt) {
        auto installed = installProgramFile(sourceFd, destination);
        if (installed.ok()) return {};
        // Checked before the pause, so the last failure is reported at once: with a limit of 3
        // there would be three attempts and two pauses.
        if (attempt == kCopyAttempts) {
            return platform::Error("failed to create destination executable after retries", installed.error());
        }
        platform::logWarn("File appears to be in use, retrying...",
                          {{"attempt", attempt}, {"err", installed.error().text()}});
        pause_(kCopyRetryPause);
    }
}

// The result goes into the install record. False means that config.json was not made by this run,
// and it is not an error.
platform::Result<bool> SystemdServiceManager::writeConfigIfMissing(const std::filesystem::path& etcDir,
                                                                   std::string_view port) {
    const std::filesystem::path file = etcDir / "config.json";
    // A file that is there, or may be, holds the administrator's settings: it is left alone.
    std::error_code error;
    // symlink_status does not follow links, so a dangling link named config.json counts as present
    // and is not written through.
    auto status = std::filesystem::symlink_status(file, error);
    // After an error such as "permission denied" the status is unknown and exists() gives false,
    // so the second half is needed to count that case as a file that may be there.
    if (std::filesystem::exists(status) || (error && error != std::errc::no_such_file_or_directory)) return false;
    auto created = createFileIfMissing(file, 0644);
    if (!created) return platform::Error("failed to create config.json", created.error());
    // No error but no open file either: this is handled like a file already present, and nothing
    // is written.
    if (!created->valid()) return false;
    // The descriptor is moved into writeAndClose, so created must not be used after this call.
    if (auto written = writeAndClose(std::move(*created), configText(port), file); !written.ok()) {
        return platform::Error("failed to write config.json", written.error());
    }
    return true;
}

// The account has to exist before chown can name it, so the lookup and any useradd come first. On
// a reinstall the lookup finds the account and useradd is skipped.
platform::Status SystemdServiceManager::prepareServiceUser(const std::filesystem::path& installDir,
                                                           const InstallRecord& record) {
    const std::string& user = layout_.user;
    auto lookup = runner_->run({"getent", "passwd", user});
    if (!lookup) return platform::Error("failed to look up user " + user, lookup.error());
    // getent's status 2: no such entry.
    if (lookup->exitStatus == 2) {
        // --user-group creates a group with the account's own name, which the "user:user" argument
        // of chown below depends on. The install directory is only entered as the home;
        // --no-create-home keeps useradd from making it.
        auto added = runner_->run({"useradd", "--system", "--no-create-home", "--home-dir", installDir.string(),
                                   "--shell", "/usr/sbin/nologin", "--user-group", user});
        if (!added) return platform::Error("failed to create user " + user, added.error());
        if (added->exitStatus != 0) {
            return platform::Error("failed to create user " + user, commandFailure("useradd", *added));
        }
    } else if (lookup->exitStatus != 0) {
        return platform::Error("failed to look up user " + user, commandFailure("getent", *lookup));
    }
    // The service writes its configuration and database: etc/ and var/ become its own, but only
    // where the installer made them. One that was there before (an install into /usr/local finds
    // /usr/local/etc) keeps its owner; the service can write there only if it already could.
    std::vector<std::string> chown = {"chown", "-R", user + ":" + user};
    // Pairs each directory name with its flag in the record, so both go through the same choice:
    // made directories join the one chown command, others are left alone.
    for (auto [name, made] : {std::pair{"etc", record.madeEtc}, std::pair{"var", record.madeVar}}) {
        const std::filesystem::path path = installDir / name;
        if (made) {
            chown.push_back(path.string());
        } else if (!isOwnedByUser(path, user)) {
            // Only a warning: the install goes on, because the account may still have write access
            // through a group or the mode.
            platform::logWarn("Directory left with its owner",
                              {{"path", path.string()},
                               {"reason", "it was there before the install; the service account " + user +
                                              " must be able to write it"}});
        }
    }
    // The list starts with three entries: "chown", "-R" and the owner. Still three means no
    // directory was added, and chown without one would fail. With both added it has five.
    if (chown.size() == 3) return {};
    auto owned = runner_->run(chown);
    if (!owned) return platform::Error("failed to give etc and var to " + user, owned.error());
    if (owned->exitStatus != 0) {
        return platform::Error("failed to give etc and var to " + user, commandFailure("chown", *owned));
    }
    return {};
}

platform::Status SystemdServiceManager::removeOldRegistration(const std::string& unit,
                                                              const std::filesystem::path& installDir) {
    platform::logInfo("Service exists, performing clean reinstall...");
    // Read before the unit file is deleted, since the path in it is needed at the end to find the
    // old directory.
    auto oldExecutable = installedExecutable(unit);
    if (!oldExecutable) return platform::Error("failed to get service configuration", oldExecutable.error());
    // The unit stayed registered while the new files were placed, so it may have been started
    // again since stopForUpdate; the state is therefore looked at a second time.
    if (auto state = queryState(unit); state && *state != State::Stopped) {
        platform::logInfo("Stopping existing service...");
        if (auto stopped = requestStop(unit); !stopped.ok()) {
            return platform::Error("failed to stop existing service", stopped.error());
        }
        platform::logInfo("Waiting for service to stop...");
        waitForStop(unit, kUpdateStopQueries, kUpdateStopInterval);
    }
    if (auto disabled = systemctl({"disable", unit}); !disabled.ok()) {
        return platform::Error("failed to delete existing service", disabled.error());
    }
    // No daemon-reload follows here: registerUnit writes a new file under the same name and
    // reloads after that.
    if (auto removed = removeUnitFile(unit); !removed.ok()) {
        return platform::Error("failed to delete existing service", removed.error());
    }
    // Returns nothing: trouble with the old directory is logged and does not keep the new unit
    // from being registered.
    removeOldDirectory(oldExecutable->parent_path(), installDir);
    platform::logInfo("Existing service removed, proceeding with fresh installation...");
    return {};
}

void SystemdServiceManager::removeOldDirectory(const std::filesystem::path& oldDir,
                                               const std::filesystem::path& installDir) {
    const std::filesystem::path dir = canonicalDirectory(oldDir);
    // A reinstall in place: nothing to say.
    if (dir == installDir) return;
    // Unlike an uninstall, this passes the new install directory too, so that the decision can
    // take it into account.
    if (auto reason = reasonToKeepDirectory(dir, installDir, holdsInstallerMarker(dir), SystemDirectories::posix())) {
        platform::logWarn("Old installation directory left in place", {{"path", dir.string()}, {"reason", *reason}});
        return;
    }
    // The new installation starts from its own etc/ and var/; the old configuration and database
    // stay where they were, for the administrator to move or delete.
    platform::logInfo("Removing old installation directory", {{"path", dir.string()}});
    if (auto removed = removeInstalledFiles(dir, kPlacedFiles, /*purge=*/false); !removed.ok()) {
        platform::logWarn("Failed to remove old installation directory",
                          {{"path", dir.string()}, {"err", removed.error().text()}});
        return;
    }
    platform::logInfo("Configuration and database kept", {{"path", dir.string()}});
}

platform::Status SystemdServiceManager::registerUnit(const std::string& unit, const std::filesystem::path& installDir,
                                                     std::string_view port) {
    UnitSettings settings;
    // installedExecutable later reads this path back, and its parent is taken as the install
    // directory, so the program has to stay directly inside installDir.
    settings.executable = (installDir / kProgramFileName).string();
    settings.workingDirectory = installDir.string();
    settings.user = layout_.user;
    // Depends on the port in force at install time. A later change to config.json does not alter
    // the unit until the next install.
    settings.bindsPrivilegedPort = isPrivilegedPort(port);
    if (auto written = platform::replaceFile(unitFile(unit), systemdUnitText(settings), 0644); !written.ok()) {
        return platform::Error("failed to create service", written.error());
    }
    // Has to come between writing and enabling, so that systemd works from the new text and not
    // from a unit it still remembers.
    if (auto reloaded = systemctl({"daemon-reload"}); !reloaded.ok()) {
        return platform::Error("failed to create service", reloaded.error());
    }
    // Enabling arranges the start at boot and does not start the service now, which is why
    // installService tells the user how to do that.
    if (auto enabled = systemctl({"enable", unit}); !enabled.ok()) {
        return platform::Error("failed to create service", enabled.error());
    }
    return {};
}

}  // namespace vyrn::service
