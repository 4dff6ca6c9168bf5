#include "vyrn/help_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vyrn {
namespace {

const std::string head =
    "Vyrn - A tool for managing and automating tasks in the NX environment.\n"
    "Usage: vyrn [options]\n"
    "Options that take a value are specified in the format: --option value or -o value\n"
    "For example: vyrn --install --port 8080\n"
    "Options:\n"
    "  -h, --help            \t\t\tShow this help message and exit\n"
    "  -v, --version        \t\t\tShow version information and exit\n";
const std::string adminNote =
    "Note: You must run this program as an administrator to install or manage the Windows service.\n";
const std::string installOptions =
    "Windows service options:\n"
    "  -i, --install        \t\t\tInstall as a Windows service\n"
    "  -u, --uninstall      \t\t\tUninstall the Windows service\n"
    "Installer options:\n"
    "  -p, --port <port>    \t\t\tSpecify the port to listen on (default: 8080)\n"
    "  -d, --install-directory <path>\tInstall directory (default: C:\\Program Files\\Vyrn)\n";
const std::string controlOptions =
    "Service control options:\n"
    "  -s, --start       \t\t\tStart the Windows service\n"
    "  -t, --stop       \t\t\t\tStop the Windows service\n"
    "  -r, --restart       \t\t\tRestart the Windows service\n";

TEST(HelpText, MatchesByteForByte) {
    struct Case {
        bool isAdmin;
        bool serviceExists;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {true, false, head + installOptions},
        {false, false, head + adminNote + installOptions},
        {true, true, head + installOptions + controlOptions},
        {false, true, head + adminNote + installOptions + controlOptions},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "admin=" << c.isAdmin << " exists=" << c.serviceExists);
        EXPECT_EQ(helpText(c.isAdmin, c.serviceExists, kWindowsServiceWords), c.expected);
    }
}

// The option lines are padded to fixed widths before their tabs.
TEST(HelpText, PadsOptionColumns) {
    const std::vector<std::pair<std::string, std::size_t>> widths = {
        {"  -h, --help", 24},        {"  -v, --version", 23}, {"  -i, --install", 23}, {"  -u, --uninstall", 23},
        {"  -p, --port <port>", 23}, {"  -s, --start", 20},   {"  -t, --stop", 19},    {"  -r, --restart", 22},
    };
    std::string text = helpText(true, true, kWindowsServiceWords);
    for (const auto& [option, width] : widths) {
        auto start = text.find("\n" + option + " ");
        ASSERT_NE(start, std::string::npos) << option;
        auto tab = text.find('\t', start);
        EXPECT_EQ(tab - start - 1, width) << option;
        EXPECT_EQ(text.find_first_not_of(' ', start + 1 + option.size()), tab) << option;
    }
}

// On Linux the same lines name systemd, root and /opt/vyrn.
TEST(HelpText, NamesThePlatformsServices) {
    const ServiceWords systemd{"systemd service", "root", "/opt/vyrn"};
    std::string text = helpText(false, true, systemd);
    for (const char* expected :
         {"Note: You must run this program as root to install or manage the systemd service.\n",
          "Systemd service options:\n", "  -i, --install        \t\t\tInstall as a systemd service\n",
          "Install directory (default: /opt/vyrn)\n", "  -t, --stop       \t\t\t\tStop the systemd service\n"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    }
    EXPECT_EQ(text.find("Windows"), std::string::npos);
}

}  // namespace
}  // namespace vyrn
