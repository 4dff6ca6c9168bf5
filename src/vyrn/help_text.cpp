/*
 * Builds the help listing as one string, line by line, and leaves the printing to the caller. The
 * words passed in supply what differs between platforms, while the two flags add the note on
 * rights and the service-control section. Column widths are fixed by the spaces and tabs inside
 * the literals, so a changed option name needs its padding adjusted by hand.
 */
#include "vyrn/help_text.hpp"

#include "service/service_manager.hpp"
#include "vyrn/build_info.hpp"

namespace vyrn {

ServiceWords platformServiceWords() {
    return {service::serviceKindName(), service::serviceAdministratorName(), service::defaultInstallDirectory()};
}

std::string helpText(bool isAdmin, bool serviceExists, const ServiceWords& words) {
    // A string rather than the view, because the lines below join it to literals with +.
    const std::string kind(words.kind);
    std::string out;
    auto line = [&out](std::string_view text) {
        out += text;
        out += '\n';
    };
    line("Vyrn - A tool for managing and automating tasks in the NX environment.");
    line("Usage: vyrn [options]");
    line("Options that take a value are specified in the format: --option value or -o value");
    line("For example: vyrn --install --port 8080");
    line("Options:");
    line("  -h, --help            \t\t\tShow this help message and exit");
    line("  -v, --version        \t\t\tShow version information and exit");
    if (!isAdmin) {
        line("Note: You must run this program as " + std::string(words.administrator) + " to install or manage the " +
             kind + ".");
    }
    // "Windows service options:", with the kind's first letter in capitals.
    std::string heading = kind;
    // Lower and upper case letters lie 32 apart in ASCII: 'w' (119) becomes 'W' (87). A kind that
    // already starts with a capital, such as "Windows service", stays as it is, and an empty one
    // is never indexed.
    if (!heading.empty() && heading[0] >= 'a' && heading[0] <= 'z') heading[0] = static_cast<char>(heading[0] - 32);
    line(heading + " options:");
    line("  -i, --install        \t\t\tInstall as a " + kind);
    line("  -u, --uninstall      \t\t\tUninstall the " + kind);
    line("Installer options:");
    line("  -p, --port <port>    \t\t\tSpecify the port to listen on (default: " + std::string(kDefaultPort) + ")");
    line("  -d, --install-directory <path>\tInstall directory (default: " + std::string(words.installDirectory) + ")");
    // Start, stop and restart are left out when there is no service for them to act on.
    if (serviceExists) {
        line("Service control options:");
        line("  -s, --start       \t\t\tStart the " + kind);
        line("  -t, --stop       \t\t\t\tStop the " + kind);
        line("  -r, --restart       \t\t\tRestart the " + kind);
    }
    return out;
}

}  // namespace vyrn
