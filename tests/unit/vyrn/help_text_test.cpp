#include "vyrn/help_text.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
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
    "      --purge          \t\t\tWith --uninstall: remove the configuration and the database too\n"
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
        {"  -h, --help", 24},      {"  -v, --version", 23},     {"  -i, --install", 23},
        {"  -u, --uninstall", 23}, {"  -p, --port <port>", 23}, {"  -s, --start", 20},
        {"  -t, --stop", 19},      {"  -r, --restart", 22},     {"      --purge", 23},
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

// The option names of each option line (one that starts with blanks): what comes before the
// line's first tab, such as "-p" and "--port" of "  -p, --port <port>    \t\t\t...".
std::set<std::string> listedOptions(const std::string& text) {
    std::set<std::string> names;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("  ")) continue;
        std::istringstream words(line.substr(0, line.find('\t')));
        for (std::string word; words >> word;) {
            if (word.ends_with(',')) word.pop_back();
            if (word.starts_with('-')) names.insert(word);
        }
    }
    return names;
}

// The names in the first column of README's table of options, such as "-p" and "--port" of
// "| `-p`, `--port <port>` | ...".
std::set<std::string> readmeOptions() {
    std::ifstream readme(VYRN_README);
    EXPECT_TRUE(readme) << VYRN_README;
    std::set<std::string> names;
    bool inSection = false;
    for (std::string line; std::getline(readme, line);) {
        if (line.starts_with("## ")) inSection = line == "## Command line";
        if (!inSection || !line.starts_with("| `-")) continue;
        std::string_view cell = std::string_view(line).substr(1, line.find('|', 1) - 1);
        for (auto open = cell.find('`'); open != std::string_view::npos; open = cell.find('`', open + 1)) {
            auto close = cell.find('`', open + 1);
            if (close == std::string_view::npos) break;
            std::string_view name = cell.substr(open + 1, close - open - 1);
            names.emplace(name.substr(0, name.find(' ')));
            open = close;
        }
    }
    return names;
}

// The help lists every option the parser takes (all but the service-control ones when no service
// is registered), and README's table names the same ones.
TEST(HelpText, ListsEveryOptionOfTheTableAndTheReadme) {
    std::set<std::string> all, withoutControl;
    for (const auto& row : optionRows(kWindowsServiceWords)) {
        for (const auto& name : {"--" + row.longName, row.shortName.empty() ? "" : "-" + row.shortName}) {
            if (name.empty()) continue;
            all.insert(name);
            if (row.help.group != HelpGroup::ServiceControl) withoutControl.insert(name);
        }
    }
    EXPECT_TRUE(all.contains("--purge"));
    EXPECT_EQ(listedOptions(helpText(true, true, kWindowsServiceWords)), all);
    EXPECT_EQ(listedOptions(helpText(false, false, kWindowsServiceWords)), withoutControl);
    EXPECT_EQ(readmeOptions(), all);
}

}  // namespace
}  // namespace vyrn
