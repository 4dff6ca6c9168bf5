#include "vyrn/option_table.hpp"

#include <utility>

#include "service/service_manager.hpp"
#include "vyrn/build_info.hpp"

namespace vyrn {

ServiceWords platformServiceWords() {
    return {service::serviceKindName(), service::serviceAdministratorName(), service::defaultInstallDirectory()};
}

namespace {

OptionRow switchRow(std::string longName, std::string shortName, std::string usage, Action action, HelpLine help) {
    return {std::move(longName), std::move(shortName), false, "", std::move(usage), action, std::move(help)};
}

OptionRow textRow(std::string longName, std::string shortName, std::string_view defaultValue, std::string usage,
                  HelpLine help) {
    return {std::move(longName), std::move(shortName), true,           std::string(defaultValue),
            std::move(usage),    Action::None,         std::move(help)};
}

}  // namespace

std::vector<OptionRow> optionRows(const ServiceWords& words) {
    const std::string kind(words.kind);
    const std::string purge = "With --uninstall: remove the configuration and the database too";
    using enum Action;
    using enum HelpGroup;
    return {
        switchRow("help", "h", "Show help message and exit", Help,
                  {General, "", 24, 3, "Show this help message and exit"}),
        switchRow("version", "v", "Show version information and exit", Version, {General, "", 23, 3}),
        switchRow("install", "i", "Install as a " + kind, Install, {Service, "", 23, 3}),
        switchRow("uninstall", "u", "Uninstall the " + kind, Uninstall, {Service, "", 23, 3}),
        switchRow("purge", "", purge, None, {Service, "", 23, 3}),
        textRow("port", "p", kDefaultPort, "Specify the port to listen on", {Installer, "<port>", 23, 3}),
        textRow("install-directory", "d", words.installDirectory, "Install directory", {Installer, "<path>", 0, 1}),
        switchRow("start", "s", "Start the " + kind, Start, {ServiceControl, "", 20, 3}),
        switchRow("stop", "t", "Stop the " + kind, Stop, {ServiceControl, "", 19, 4}),
        switchRow("restart", "r", "Restart the " + kind, Restart, {ServiceControl, "", 22, 3}),
    };
}

}  // namespace vyrn
