/*
 * Turns a text's name into the text itself: version strings in the forms Debian and Windows
 * Installer accept, a systemd unit, service names, sc.exe arguments, directory ACLs and event log
 * values. A request enters through packageText, which settles the version and then picks a helper
 * or a constant by name. Most values come from the same service and platform definitions the
 * program is built with, so a package and the program agree on them. Nothing is stored between
 * calls, and a bad version or an unknown name comes back as an error result.
 */
#include "packaging/package_texts.hpp"

#include <charconv>
#include <vector>

#include "platform/build_info.hpp"
#include "platform/directories.hpp"
#include "service/event_log.hpp"
#include "service/install_files.hpp"
#include "service/service_manager.hpp"
#include "service/systemd_service_manager.hpp"
#include "service/systemd_unit.hpp"
#include "service/windows_service_manager.hpp"

namespace vyrn::packaging {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAlphanumeric(char c) { return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The version without the "v" that tags put before it.
std::string_view withoutPrefix(std::string_view version) {
    // The digit test keeps words such as "vnext" whole, so the error can quote them; the size test
    // comes first because version[1] is read.
    if (version.size() > 1 && (version[0] == 'v' || version[0] == 'V') && isDigit(version[1])) version.remove_prefix(1);
    return version;
}

platform::Error notAVersion(std::string_view version, std::string_view reason) {
    return platform::Error("\"" + std::string(version) + "\" is not a version: " + std::string(reason));
}

// The unit of an installation where the program's own install puts it by default, run by the
// account it creates.
std::string packagedUnitText() {
    const std::string dir(service::defaultInstallDirectory());
    service::UnitSettings settings;
    settings.executable = dir + "/" + std::string(service::kProgramFileName);
    settings.workingDirectory = dir;
    // A default-constructed layout supplies the account name, so it is written down in one place
    // only.
    settings.user = service::SystemdLayout{}.user;
    return service::systemdUnitText(settings);
}

}  // namespace

// "v1.2.0-rc1" becomes "1.2.0~rc1", which dpkg sorts before "1.2.0" because a tilde ranks below
// even the end of the text.
platform::Result<std::string> debianVersion(std::string_view version) {
    std::string_view text = withoutPrefix(version);
    if (text.empty() || !isDigit(text[0])) return notAVersion(version, "it does not start with a digit");
    std::string out;
    for (char c : text) {
        if (c == '-') {
            // What follows a hyphen is a pre-release: before the release, not a Debian revision.
            out += '~';
        } else if (isAlphanumeric(c) || c == '.' || c == '+' || c == '~') {
            out += c;
        } else {
            return notAVersion(version, "Debian versions hold only letters, digits and . + ~ -");
        }
    }
    return out;
}

platform::Result<std::string> msiVersion(std::string_view version) {
    std::string_view text = withoutPrefix(version);
    text = text.substr(0, text.find_first_not_of("0123456789."));
    std::vector<unsigned long> numbers;
    while (!text.empty() && numbers.size() < 3) {
        auto dot = text.find('.');
        std::string_view field = text.substr(0, dot);
        unsigned long value = 0;
        auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
        // An empty field, as in "1..3", ends the parsing with the numbers read so far, here giving
        // "1.0.0".
        if (field.empty() || error != std::errc() || end != field.data() + field.size()) break;
        numbers.push_back(value);
        text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    }
    if (numbers.empty()) return notAVersion(version, "it does not start with a number");
    // Missing fields count as 0; this must precede the range check, which reads all three.
    numbers.resize(3, 0);
    if (numbers[0] > 255 || numbers[1] > 255 || numbers[2] > 65535) {
        return notAVersion(version, "Windows Installer takes majors and minors up to 255 and builds up to 65535");
    }
    return std::to_string(numbers[0]) + "." + std::to_string(numbers[1]) + "." + std::to_string(numbers[2]);
}

// sc.exe needs the space after each equals sign. Delays are converted to milliseconds, so 5 s and
// 10 s give "restart/5000/restart/10000".
std::string scFailureArguments(const service::RecoveryActions& actions) {
    std::string text = "reset= " + std::to_string(actions.resetPeriod.count()) + " actions= ";
    for (std::size_t i = 0; i < actions.restartDelays.size(); ++i) {
        if (i > 0) text += '/';
        text += "restart/" + std::to_string(std::chrono::milliseconds(actions.restartDelays[i]).count());
    }
    return text;
}

// Kept by hand beside the comparisons in packageText: a name added there has to be added here too.
std::string_view packageTextNames() {
    return "version\ndebian-version [VERSION]\nmsi-version [VERSION]\nbuild-date\nsystemd-unit\nservice-name\n"
           "service-display-name\nsc-failure\nsc-failureflag\nprogram-acl\ndata-acl\nevent-log-key\n"
           "event-message-file\nevent-types-supported\n";
}

platform::Result<std::string> packageText(std::string_view name, std::string_view version) {
    // An empty version means the program's own; "version" itself ignores the argument.
    if (version.empty()) version = platform::kVyrnVersion;
    if (name == "version") return std::string(platform::kVyrnVersion);
    if (name == "debian-version") return debianVersion(version);
    if (name == "msi-version") return msiVersion(version);
    if (name == "build-date") return std::string(platform::kBuildDate);
    if (name == "systemd-unit") return packagedUnitText();
    if (name == "service-name") return std::string(platform::kServiceName);
    if (name == "service-display-name") return std::string(service::kServiceDisplayName);
    if (name == "sc-failure") return scFailureArguments(service::serviceRecoveryActions());
    // sc.exe failureflag: 1 also restarts a service that reported stopped with an error.
    if (name == "sc-failureflag") return std::string(service::serviceRecoveryActions().onErrorExit ? "1" : "0");
    if (name == "program-acl") return std::string(platform::directoryAclSddl(platform::DirectoryAccess::Program));
    if (name == "event-log-key") return std::string(service::kEventLogSourceKey);
    if (name == "event-message-file") return std::string(service::kEventMessageFile);
    if (name == "event-types-supported") return std::to_string(service::kEventTypesSupported);
    if (name == "data-acl") return std::string(platform::directoryAclSddl(platform::DirectoryAccess::Private));
    return platform::Error("no package text \"" + std::string(name) + "\"");
}

}  // namespace vyrn::packaging
