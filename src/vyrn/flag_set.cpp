/*
 * Options are registered first, then parsed, then read back by name. Each one lives in a sorted
 * map as a Flag that holds its default and its current value as text, switches included. parse
 * walks the arguments once and overwrites those values; the getters and the listing only read the
 * map. A refusal is returned as a FlagError that already carries the full output, so nothing here
 * prints.
 */
#include "vyrn/flag_set.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "platform/go_quote.hpp"

namespace vyrn {

namespace detail {

// Only these exact spellings count: "True" is accepted, while "tRUE", "yes" and an empty text give
// nullopt, which keeps a bad value apart from false.
std::optional<bool> parseGoBool(std::string_view text) {
    static constexpr std::array<std::string_view, 6> kTrueWords{"1", "t", "T", "TRUE", "true", "True"};
    static constexpr std::array<std::string_view, 6> kFalseWords{"0", "f", "F", "FALSE", "false", "False"};
    for (auto word : kTrueWords)
        if (text == word) return true;
    for (auto word : kFalseWords)
        if (text == word) return false;
    return std::nullopt;
}

}  // namespace detail

void FlagSet::addBool(std::string name, bool defaultValue, std::string usage) {
    std::string text = defaultValue ? "true" : "false";
    // The same text fills default and value, so getBool answers before parse has run. Assigning
    // through the map replaces an entry that already has this name.
    flags_[std::move(name)] = Flag{true, text, text, std::move(usage), false};
}

void FlagSet::addString(std::string name, std::string defaultValue, std::string usage) {
    flags_[std::move(name)] = Flag{false, defaultValue, defaultValue, std::move(usage), false};
}

// Options take effect as they are met: after a refusal, those before the faulty one keep their new
// values and remaining_ is not updated. A repeated option keeps its last value.
std::optional<FlagError> FlagSet::parse(std::span<const std::string> args) {
    std::size_t next = 0;
    while (next < args.size()) {
        const std::string& arg = args[next];
        if (arg.size() < 2 || arg[0] != '-') break;
        std::size_t dashes = 1;
        if (arg[1] == '-') {
            if (arg.size() == 2) {  // "--" ends the options and is consumed
                ++next;
                break;
            }
            dashes = 2;
        }
        std::string name = arg.substr(dashes);
        // One or two dashes are equal, so "-port" and "--port" look up the same name; "---port"
        // and "--=80" are refused here.
        if (name.empty() || name[0] == '-' || name[0] == '=') return failure("bad flag syntax: " + arg);
        ++next;

        std::optional<std::string> value;
        // Only the first '=' splits: "--name=a=b" gives "a=b". "--name=" gives an empty value,
        // which differs from no value at all and keeps a text option from taking the next
        // argument.
        if (auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }

        auto found = flags_.find(name);
        if (found == flags_.end()) {
            // Like Go, an unregistered -help or -h asks for the listing and is no error.
            if (name == "help" || name == "h") return FlagError{"flag: help requested", usage(), 0};
            return failure("flag provided but not defined: -" + name);
        }
        Flag& flag = found->second;
        if (flag.isBool) {
            // A switch never takes the next argument. In "-purge false" the switch turns on and
            // "false" ends the parsing as the first remaining argument; turning it off needs
            // "-purge=false".
            bool on = true;
            if (value) {
                auto parsed = detail::parseGoBool(*value);
                if (!parsed)
                    return failure("invalid boolean value " + platform::goQuote(*value) + " for -" + name +
                                   ": parse error");
                on = *parsed;
            }
            flag.value = on ? "true" : "false";
        } else {
            if (!value) {
                // A text option takes the next argument, whatever it looks like.
                if (next == args.size()) return failure("flag needs an argument: -" + name);
                value = args[next++];
            }
            flag.value = *value;
        }
        flag.set = true;
    }
    // next is the first argument not consumed, so the one that stopped the loop is kept, but a
    // "--" is not.
    remaining_.assign(args.begin() + static_cast<std::ptrdiff_t>(next), args.end());
    return std::nullopt;
}

const FlagSet::Flag& FlagSet::lookup(std::string_view name) const {
    auto found = flags_.find(name);
    // Asking for an option that was never registered is a mistake in the program itself.
    if (found == flags_.end()) std::abort();
    return found->second;
}

// Comparing with "true" is enough because addBool and parse store only "true" or "false", even for
// "-x=T".
bool FlagSet::getBool(std::string_view name) const { return lookup(name).value == "true"; }

const std::string& FlagSet::getString(std::string_view name) const { return lookup(name).value; }

bool FlagSet::isSet(std::string_view name) const { return lookup(name).set; }

std::string FlagSet::usage() const { return "Usage of " + programName_ + ":\n" + defaults(); }

std::string FlagSet::defaults() const {
    std::string out;
    for (const auto& [name, flag] : flags_) {
        // The length decides the layout: "  -h" has 4 characters and is followed by a tab, while "
        // -d string" has 11 and its usage starts on a new line.
        std::string line = "  -" + name;
        if (!flag.isBool) line += " string";
        // A one-letter switch keeps its usage on the same line.
        line += line.size() <= 4 ? "\t" : "\n    \t";
        for (char c : flag.usage) {
            if (c == '\n')
                line += "\n    \t";
            else
                line += c;
        }
        if (flag.isBool) {
            if (flag.defaultValue == "true") line += " (default true)";
        } else if (!flag.defaultValue.empty()) {
            line += " (default " + platform::goQuote(flag.defaultValue) + ")";
        }
        out += line;
        out += '\n';
    }
    return out;
}

FlagError FlagSet::failure(std::string message) const {
    // The output is built before message is moved into the result; the other order would read a
    // moved-from string.
    std::string output = message + "\n" + usage();
    return FlagError{std::move(message), std::move(output), 2};
}

}  // namespace vyrn
