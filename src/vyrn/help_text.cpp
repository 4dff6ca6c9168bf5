#include "vyrn/help_text.hpp"

#include "platform/text.hpp"

namespace vyrn {

namespace {

std::string heading(HelpGroup group, std::string_view kind) {
    switch (group) {
        case HelpGroup::General: return "Options:";
        case HelpGroup::Service: {
            // "Windows service options:", with the kind's first letter in capitals.
            std::string text(kind);
            if (!text.empty()) text[0] = platform::asciiUpper(text[0]);
            return text + " options:";
        }
        case HelpGroup::Installer: return "Installer options:";
        case HelpGroup::ServiceControl: return "Service control options:";
    }
    return {};
}

std::string optionLine(const OptionRow& row) {
    // The long names line up whether or not a short name comes first.
    std::string line = row.shortName.empty() ? "      " : "  -" + row.shortName + ", ";
    line += "--" + row.longName;
    if (!row.help.valueName.empty()) line += " " + row.help.valueName;
    if (line.size() < row.help.width) line.append(row.help.width - line.size(), ' ');
    line.append(static_cast<std::size_t>(row.help.tabs), '\t');
    line += row.help.wording.empty() ? row.usage : row.help.wording;
    if (row.isText) line += " (default: " + row.defaultValue + ")";
    return line;
}

}  // namespace

std::string helpText(bool isAdmin, bool serviceExists, const ServiceWords& words) {
    std::string out;
    auto line = [&out](std::string_view text) {
        out += text;
        out += '\n';
    };
    line("Vyrn - A tool for managing and automating tasks in the NX environment.");
    line("Usage: vyrn [options]");
    line("Options that take a value are specified in the format: --option value or -o value");
    line("For example: vyrn --install --port 8080");
    const auto rows = optionRows(words);
    for (auto group : {HelpGroup::General, HelpGroup::Service, HelpGroup::Installer, HelpGroup::ServiceControl}) {
        if (group == HelpGroup::ServiceControl && !serviceExists) continue;
        line(heading(group, words.kind));
        for (const auto& row : rows) {
            if (row.help.group == group) line(optionLine(row));
        }
        if (group == HelpGroup::General && !isAdmin) {
            line("Note: You must run this program as " + std::string(words.administrator) +
                 " to install or manage the " + std::string(words.kind) + ".");
        }
    }
    return out;
}

}  // namespace vyrn
