#include "service/systemd_unit.hpp"

#include <algorithm>
#include <initializer_list>

#include "service/service_waits.hpp"

namespace vyrn::service {

namespace {

// systemd expands '%' specifiers in every path setting; "%%" is a plain '%'.
std::string escapeSpecifiers(std::string_view text) {
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '%') out += '%';
    }
    return out;
}

// One word of a setting that systemd splits at spaces and unquotes (ExecStart=, ReadWritePaths=).
// A word that could be read otherwise is put in double quotes, with '\' and '"' escaped inside.
std::string quotedWord(std::string_view text) {
    if (text.find_first_of(" \t\"'\\%") == std::string_view::npos) return std::string(text);
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return escapeSpecifiers(quoted);
}

bool isInside(std::string_view path, std::string_view dir) {
    return path == dir || (path.size() > dir.size() && path.starts_with(dir) && path[dir.size()] == '/');
}

bool isInsideAny(std::string_view path, std::initializer_list<std::string_view> dirs) {
    for (auto dir : dirs) {
        if (isInside(path, dir)) return true;
    }
    return false;
}

// The sandbox hides these trees from the service entirely; an installation inside one of them
// gets the mildest setting that still lets it reach its own files.
std::string_view protectHome(std::string_view dir) {
    return isInsideAny(dir, {"/home", "/root", "/run/user"}) ? "read-only" : "yes";
}
std::string_view privateTmp(std::string_view dir) { return isInsideAny(dir, {"/tmp", "/var/tmp"}) ? "no" : "yes"; }

std::string_view trimmed(std::string_view text) {
    auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Turns "%%" back into '%'; other specifiers stand for values of the running system this code
// cannot know.
platform::Result<std::string> unescapeSpecifiers(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        return platform::Error("ExecStart= uses the specifier " + std::string(text.substr(i, 2)));
    }
    return out;
}

// The first word of a command line: quoted with "..." or '...', or up to the first space; a '\'
// takes the next character as it is.
platform::Result<std::string> firstWord(std::string_view line) {
    std::string word;
    std::size_t i = 0;
    char quote = 0;
    if (!line.empty() && (line[0] == '"' || line[0] == '\'')) quote = line[i++];
    for (; i < line.size(); ++i) {
        char c = line[i];
        if (c == '\\') {
            if (++i == line.size()) break;
            word += line[i];
        } else if (quote != 0 ? c == quote : (c == ' ' || c == '\t')) {
            return word;
        } else {
            word += c;
        }
    }
    if (quote != 0) return platform::Error("ExecStart= has an unbalanced quote");
    return word;
}

}  // namespace

std::string systemdUnitText(const UnitSettings& settings) {
    const std::string& dir = settings.workingDirectory;
    std::string text;
    text += "[Unit]\n";
    text += "Description=" + escapeSpecifiers(settings.description) + "\n";
    text += "Wants=network-online.target\n";
    text += "After=network-online.target\n";
    text += "# Restarted 30 s after every failure, without end: systemd before 254 has one fixed RestartSec=\n";
    text += "# (no growing pauses of 30, 60, then 120 s), and no start limit may stop the retries.\n";
    text += "StartLimitIntervalSec=0\n";
    text += "\n";
    text += "[Service]\n";
    text += "Type=notify\n";
    text += "ExecStart=" + quotedWord(settings.executable) + "\n";
    // A path setting, not a command line: taken as it is, spaces included, after the specifiers.
    text += "WorkingDirectory=" + escapeSpecifiers(dir) + "\n";
    text += "User=" + settings.user + "\n";
    text += "Group=" + settings.user + "\n";
    text += "Restart=on-failure\n";
    text += "RestartSec=30\n";
    // The service's own stop bound and the margin it announces: what is left then is killed.
    text += "TimeoutStopSec=" +
            std::to_string(
                std::chrono::duration_cast<std::chrono::seconds>(kServiceStopBound + kServiceStopMargin).count()) +
            "\n";
    if (settings.bindsPrivilegedPort) {
        // The one capability, given to the account's process and all it may ever hold.
        text += "AmbientCapabilities=CAP_NET_BIND_SERVICE\n";
        text += "CapabilityBoundingSet=CAP_NET_BIND_SERVICE\n";
    }
    text += "NoNewPrivileges=yes\n";
    text += "ProtectSystem=strict\n";
    text += "ReadWritePaths=" + quotedWord(dir + "/etc") + " " + quotedWord(dir + "/var") + "\n";
    text += "PrivateTmp=" + std::string(privateTmp(dir)) + "\n";
    text += "ProtectHome=" + std::string(protectHome(dir)) + "\n";
    text += "\n";
    text += "[Install]\n";
    text += "WantedBy=multi-user.target\n";
    return text;
}

bool isPrivilegedPort(std::string_view port) {
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string_view::npos) return false;
    int value = 0;
    for (char c : port) value = value * 10 + (c - '0');
    return value >= 1 && value < 1024;
}

bool systemdTakesDirectory(std::string_view dir) {
    for (char c : dir) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || c == '"' || c == '\'' || c == '\\') return false;
    }
    return dir.empty() || dir.back() != ' ';
}

platform::Result<std::string> unitExecutable(std::string_view unitText) {
    constexpr std::string_view kKey = "ExecStart=";
    while (!unitText.empty()) {
        auto end = unitText.find('\n');
        std::string_view line = trimmed(unitText.substr(0, end));
        unitText = end == std::string_view::npos ? std::string_view() : unitText.substr(end + 1);
        if (!line.starts_with(kKey)) continue;
        auto value = unescapeSpecifiers(line.substr(kKey.size()));
        if (!value) return value.error();
        // Prefixes that change how the program runs, not which program it is.
        std::string_view command = *value;
        command.remove_prefix(std::min(command.find_first_not_of("-@:+!"), command.size()));
        auto program = firstWord(command);
        if (!program) return program.error();
        if (program->empty()) return platform::Error("ExecStart= names no program");
        return program;
    }
    return platform::Error("no ExecStart= line");
}

}  // namespace vyrn::service
