// The one table of the command line's options: the parser registers and reads it, and the help
// text is written from it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vyrn {

// How the command line's texts name the platform's services and who may manage them, and where
// an install goes by default.
struct ServiceWords {
    std::string_view kind;           // "Windows service"
    std::string_view administrator;  // "an administrator"
    std::string_view installDirectory;
};

inline constexpr ServiceWords kWindowsServiceWords{"Windows service", "an administrator", "C:\\Program Files\\Vyrn"};

// The words of the platform the program was built for.
ServiceWords platformServiceWords();

// What a command line asks for. When several action options are given, the first of them in
// the option table wins.
enum class Action { None, Help, Version, Install, Uninstall, Start, Stop, Restart };

// The headings of the help text, in its order.
enum class HelpGroup {
    General,         // "Options:"
    Service,         // "Windows service options:"
    Installer,       // "Installer options:"
    ServiceControl,  // "Service control options:", listed only for a registered service
};

// An option's line of the help text: "  -p, --port <port>" padded with spaces to width, then
// tabs tabs, the wording (the parser's usage when empty) and, for a text option,
// " (default: ...)". The widths are those the help text has always had.
struct HelpLine {
    HelpGroup group;
    std::string valueName;  // "<port>"; empty for a switch
    std::size_t width;
    int tabs;
    std::string wording = {};
};

struct OptionRow {
    std::string longName;
    std::string shortName;     // empty for an option without one
    bool isText;               // a text option takes a value; the others are switches
    std::string defaultValue;  // a text option's
    std::string usage;         // the parser's own listing shows it
    Action action;             // what the switch asks for; None for text options and --purge
    HelpLine help;
};

// In the order actions are looked at, and within each group in the order the help lists them.
std::vector<OptionRow> optionRows(const ServiceWords& words = platformServiceWords());

}  // namespace vyrn
