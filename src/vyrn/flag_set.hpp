// A command-line option parser that behaves like Go's `flag` package, byte for byte in its output.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vyrn {

// What a refused command line leaves behind.
struct FlagError {
    std::string message;  // e.g. "flag provided but not defined: -x", or "flag: help requested"
    std::string output;   // all to write to standard error: the message line (not for help),
                          // "Usage of ...", the listing
    int exitStatus;       // 2, or 0 when -help/-h was given and no such option is registered
};

class FlagSet {
public:
    // programName appears in "Usage of <programName>:" (the first element of the command line).
    explicit FlagSet(std::string programName) : programName_(std::move(programName)) {}

    // Registers a switch or a text option. Names are registered once each.
    void addBool(std::string name, bool defaultValue, std::string usage);
    void addString(std::string name, std::string defaultValue, std::string usage);

    // Parses the arguments after the program name. Parsing stops at the first argument that is
    // not an option ("-" alone, or one without a leading dash) and after "--".
    std::optional<FlagError> parse(std::span<const std::string> args);

    // Values of registered options (their defaults until parse sets them).
    bool getBool(std::string_view name) const;
    const std::string& getString(std::string_view name) const;
    // True when the option appeared on the command line.
    bool isSet(std::string_view name) const;
    // The arguments left once parsing stopped.
    const std::vector<std::string>& remaining() const { return remaining_; }

    // "Usage of <programName>:" followed by the listing of the options.
    std::string usage() const;
    // The listing alone: options sorted by name, each with its usage text and non-zero default.
    std::string defaults() const;

private:
    struct Flag {
        bool isBool = false;
        std::string defaultValue;  // "true"/"false" for switches
        std::string value;
        std::string usage;
        bool set = false;
    };

    const Flag& lookup(std::string_view name) const;
    FlagError failure(std::string message) const;

    std::string programName_;
    std::map<std::string, Flag, std::less<>> flags_;  // sorted by name, as the listing wants
    std::vector<std::string> remaining_;
};

namespace detail {
// Go's strconv.ParseBool.
std::optional<bool> parseGoBool(std::string_view text);
}  // namespace detail

}  // namespace vyrn
