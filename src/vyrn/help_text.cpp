#include "vyrn/help_text.hpp"

#include "vyrn/build_info.hpp"

namespace vyrn {

std::string helpText(bool isAdmin, bool serviceExists) {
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
    if (!isAdmin) line("Note: You must run this program as an administrator to install or manage the Windows service.");
    line("Windows service options:");
    line("  -i, --install        \t\t\tInstall as a Windows service");
    line("  -u, --uninstall      \t\t\tUninstall the Windows service");
    line("Installer options:");
    line("  -p, --port <port>    \t\t\tSpecify the port to listen on (default: " + std::string(kDefaultPort) + ")");
    line("  -d, --install-directory <path>\tInstall directory (default: " + std::string(kDefaultInstallDirectory) +
         ")");
    if (serviceExists) {
        line("Service control options:");
        line("  -s, --start       \t\t\tStart the Windows service");
        line("  -t, --stop       \t\t\t\tStop the Windows service");
        line("  -r, --restart       \t\t\tRestart the Windows service");
    }
    return out;
}

}  // namespace vyrn
