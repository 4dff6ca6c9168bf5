#include "db/config_file.hpp"

#include <cerrno>
#include <nlohmann/json.hpp>

#include "db/settings.hpp"
#include "db/settings_keys.hpp"
#include "platform/build_info.hpp"
#include "platform/file_io.hpp"
#include "platform/json_text.hpp"
#include "platform/log.hpp"
#include "platform/text.hpp"
#include "platform/utf8.hpp"

namespace vyrn::db {

using platform::Error;
using platform::logDebug;
using platform::logError;
using platform::logInfo;
using platform::logWarn;

namespace {

// Of fixed length, so that the log does not tell how long the password is.
constexpr std::string_view kMask = "********";
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// Walks the parser's events: only members of the outermost object count; later members win.
class ConfigSax : public nlohmann::json_sax<nlohmann::json> {
public:
    // Keeps a reference and writes into `out` while parsing, so `out` must outlive this object.
    explicit ConfigSax(ConfigFileValues& out) : out_(out) {}

    // A null leaves the member as it was: after "Port": "1", a later "port": null still gives "1".
    bool null() override { return scalar(nullptr, "null"); }
    bool boolean(bool) override { return scalar(nullptr, "bool"); }
    bool number_integer(number_integer_t) override { return scalar(nullptr, "number"); }
    bool number_unsigned(number_unsigned_t) override { return scalar(nullptr, "number"); }
    bool number_float(number_float_t, const string_t&) override { return scalar(nullptr, "number"); }
    bool string(string_t& value) override { return scalar(&value, "string"); }
    bool binary(binary_t&) override { return scalar(nullptr, "binary"); }
    bool start_object(std::size_t) override { return open("object"); }
    bool end_object() override {
        --depth_;
        return true;
    }
    bool start_array(std::size_t) override { return open("array"); }
    bool end_array() override {
        --depth_;
        return true;
    }
    bool key(string_t& name) override {
        // Depth 1 is the inside of the outermost object. Keys further down are passed over, so a
        // nested "Port" cannot set anything.
        if (depth_ == 1) {
            field_ = fieldFor(name);
            memberName_ = name;
        }
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
        std::string what = ex.what();
        // The library's messages start with a bracketed tag such as
        // "[json.exception.parse_error.101] "; the text after it is kept.
        auto close = what.find("] ");
        syntaxError_ = close == std::string::npos ? what : what.substr(close + 2);
        // Stops the parser, which makes sax_parse return false.
        return false;
    }

    const std::string& syntaxError() const { return syntaxError_; }
    const std::string& typeError() const { return typeError_; }

private:
    // Names match in any letter case. Null stands for an unknown member, whose value is then
    // skipped without an error.
    std::string* fieldFor(const std::string& name) {
        if (platform::equalsIgnoreCase(name, "Username")) return &out_.Username;
        if (platform::equalsIgnoreCase(name, "Password")) return &out_.Password;
        if (platform::equalsIgnoreCase(name, "Port")) return &out_.Port;
        if (platform::equalsIgnoreCase(name, "debug")) return &out_.Debug;
        return nullptr;
    }

    // A value at the top level, or the value of a member of the outermost object.
    bool scalar(const std::string* text, std::string_view kind) {
        // The whole document is a single value. A bare null passes and leaves all members empty;
        // other kinds are type errors.
        if (depth_ == 0) {
            if (kind != "null")
                noteTypeError("cannot unmarshal " + std::string(kind) + " into the configuration object");
            // Type errors are noted and the parse goes on, so that a syntax error further on is
            // still found.
            return true;
        }
        // Skips array elements and members of nested objects as well as the values of unknown
        // members.
        if (depth_ != 1 || field_ == nullptr) return true;
        if (text != nullptr)
            *field_ = *text;
        else if (kind != "null")
            noteMemberTypeError(kind);
        field_ = nullptr;
        return true;
    }

    // Called before the depth goes up, so depth_ is that of the surrounding container. For
    // {"Port": [1]} the array opens at depth 1 with field_ set: the type error is noted, depth_
    // becomes 2, and the 1 inside is ignored.
    bool open(std::string_view kind) {
        if (depth_ == 0 && kind != "object") {
            noteTypeError("cannot unmarshal " + std::string(kind) + " into the configuration object");
        } else if (depth_ == 1 && field_ != nullptr) {
            noteMemberTypeError(kind);
            field_ = nullptr;
        }
        ++depth_;
        return true;
    }

    void noteMemberTypeError(std::string_view kind) {
        noteTypeError("cannot unmarshal " + std::string(kind) + " into config member \"" + memberName_ +
                      "\" of type string");
    }
    void noteTypeError(std::string text) {
        // The first type error in the file is the one reported.
        if (typeError_.empty()) typeError_ = std::move(text);
    }

    ConfigFileValues& out_;
    int depth_ = 0;
    // Where the value of the member being read goes; null for an unknown member or once the value
    // has been handled.
    std::string* field_ = nullptr;
    std::string memberName_;
    std::string syntaxError_;
    std::string typeError_;
};

}  // namespace

platform::Result<ConfigFileValues> parseConfigJson(std::string_view text) {
    // Windows editors save with a byte-order mark, or in the ANSI code page: the mark is skipped
    // and bytes that are not UTF-8 read as U+FFFD, as the VMS's rules are read, rather than the
    // whole file being refused.
    if (text.starts_with(kUtf8ByteOrderMark)) text.remove_prefix(kUtf8ByteOrderMark.size());
    // Blank text is answered here, before the parser sees it.
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return Error("unexpected end of JSON input");
    const std::string readable = platform::replaceInvalidUtf8(text);
    ConfigFileValues values;
    ConfigSax sax(values);
    bool parsed = nlohmann::json::sax_parse(readable, &sax);
    if (!parsed || !sax.syntaxError().empty()) {
        return Error(sax.syntaxError().empty() ? "invalid JSON" : sax.syntaxError());
    }
    // Looked at after the syntax check: a file with both kinds of error reports the syntax error.
    if (!sax.typeError().empty()) return Error(sax.typeError());
    return values;
}

std::string maskedConfig(const Config& c) {
    return "{Username:" + c.Username + " Password:" + (c.Password.empty() ? "" : std::string(kMask)) +
           " Port:" + c.Port + " Debug:" + c.Debug + "}";
}

// For each member a non-empty file value comes first, then a non-empty stored setting, then the
// default. `fileWasRead` affects just the log line.
Config mergeConfig(const ConfigFileValues& file, const SettingReader& setting, bool fileWasRead) {
    const Config defaults;
    Config merged;

    if (fileWasRead) logInfo("Applying config.json values to defaultConfig");
    if (!file.Username.empty()) {
        merged.Username = file.Username;
        logDebug("Setting Username from config.json", {{"value", merged.Username}});
    }
    if (!file.Password.empty()) {
        merged.Password = file.Password;
        logDebug("Setting Password from config.json");
    }
    if (!file.Port.empty()) {
        merged.Port = file.Port;
        logDebug("Setting Port from config.json", {{"value", merged.Port}});
    }
    if (!file.Debug.empty()) {
        merged.Debug = file.Debug;
        logDebug("Setting Debug from config.json", {{"value", merged.Debug}});
    }

    logDebug("Checking database fallbacks for missing config.json values");
    // The test is on the value, not on where it came from: a file that spells out the default
    // counts as not having given the member, and a stored setting replaces it.
    if (merged.Username == defaults.Username) {
        if (auto value = setting(keys::kUsername); !value.empty()) {
            merged.Username = value;
            logDebug("Using Username from database fallback", {{"value", value}});
        }
    }
    if (merged.Password.empty()) {
        if (auto value = setting(keys::kPassword); !value.empty()) {
            merged.Password = value;
            logDebug("Using Password from database fallback");
        }
    }
    // This lets a stored port win over the file loadConfig creates, which holds nothing but the
    // default port.
    if (merged.Port == platform::kDefaultPort) {
        if (auto value = setting(keys::kPort); !value.empty()) {
            merged.Port = value;
            logDebug("Using Port from database fallback", {{"value", value}});
        }
    }
    if (merged.Debug == defaults.Debug) {
        if (auto value = setting(keys::kDebug); !value.empty()) {
            merged.Debug = value;
            logDebug("Using Debug from database fallback", {{"value", value}});
        }
    }
    logDebug("Final config after all processing", {{"finalConfig", maskedConfig(merged)}});
    return merged;
}

// Writes the members in the order given, each on its own line indented by two spaces, with names
// and values quoted as JSON strings. An empty list gives "{}".
std::string configFileText(std::initializer_list<std::pair<std::string_view, std::string_view>> members) {
    std::string text = "{";
    bool first = true;
    for (const auto& [name, value] : members) {
        text += first ? "\n  " : ",\n  ";
        text += platform::jsonQuote(name);
        text += ": ";
        text += platform::jsonQuote(value);
        first = false;
    }
    text += first ? "}" : "\n}";
    return text;
}

LoadedConfig loadConfig(Database& db, const std::filesystem::path& filename) {
    logDebug("loadConfig called", {{"filename", filename.string()}});
    LoadedConfig result;
    logDebug("Default config initialized", {{"defaultConfig", maskedConfig(result.config)}});

    auto opened = platform::openForReading(filename);
    bool haveFile = true;
    if (!opened.fd.valid()) {
        if (opened.errorNumber != ENOENT) {
            logError("Failed to open config file",
                     {{"filename", filename.string()}, {"err", opened.error.error().text()}});
            result.error = opened.error;
            return result;
        }
        logInfo("Config file not found. Creating file with minimal defaults.");
        // A failed write shows up as the failed reopen below.
        (void)platform::writeWholeFile(filename, configFileText({{"Port", platform::kDefaultPort}}), 0644);
        opened = platform::openForReading(filename);
        if (!opened.fd.valid()) {
            logError("New config file not readable", {{"err", opened.error.error().text()}});
            haveFile = false;
        }
    }

    ConfigFileValues fileValues;
    if (haveFile) {
        logDebug("Config file opened successfully", {{"filename", filename.string()}});
        auto content = platform::readAll(opened.fd.get(), filename);
        if (!content) {
            logError("Failed to read config file", {{"err", content.error().text()}});
            result.error = content.error();
            return result;
        }
        logDebug("Config file contents read", {{"size", content->size()}});
        if (platform::replaceInvalidUtf8(*content) != *content) {
            logWarn("Config file is not UTF-8; bytes that are not were read as U+FFFD",
                    {{"filename", filename.string()}});
        }
        auto parsed = parseConfigJson(*content);
        if (!parsed) {
            logError("Failed to unmarshal config JSON", {{"err", parsed.error().text()}});
            result.error = parsed.error();
            return result;
        }
        fileValues = *parsed;
        Config decoded{fileValues.Username, fileValues.Password, fileValues.Port, fileValues.Debug};
        logDebug("Config JSON unmarshaled successfully", {{"config", maskedConfig(decoded)}});
    }
    result.config = mergeConfig(
        fileValues, [&db](std::string_view key) { return getSetting(db, key); }, haveFile);
    return result;
}

platform::Status rebuildConfigFile(Database& db, const std::filesystem::path& filename) {
    logDebug("rebuildConfigFile called", {{"filename", filename.string()}});
    std::string port = getSetting(db, keys::kPort);
    std::string debug = getSetting(db, keys::kDebug);
    logDebug("Config to write", {{"config", "map[Port:" + port + " debug:" + debug + "]"}});
    // Members in byte order of their names: "Port" sorts before "debug".
    std::string text = configFileText({{"Port", port}, {"debug", debug}});
    // Replaced whole: a crash or a full disk never leaves a half-written file that stops the next start.
    if (auto error = platform::replaceFile(filename, text, 0644); !error.ok()) {
        logError("Failed to write config file", {{"filename", filename.string()}, {"err", error.error().text()}});
        return error;
    }
    logDebug("Successfully rebuilt config file", {{"filename", filename.string()}, {"size", text.size()}});
    return {};
}

}  // namespace vyrn::db
