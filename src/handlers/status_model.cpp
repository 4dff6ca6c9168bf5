/*
 * Turns the posted fields of the status and logging forms into plain values, without storing or
 * running anything itself. statusAccess first settles how much a sender may change, and
 * readStatusForm takes that answer and ignores the fields beyond it. Settings, maintenance actions
 * and error messages are collected side by side in one StatusForm, so the caller has to look at
 * the messages as well as the settings.
 */
#include "handlers/status_model.hpp"

#include <algorithm>
#include <charconv>

#include "automation/recent_actions.hpp"
#include "db/settings_keys.hpp"
#include "handlers/host_check.hpp"

namespace vyrn::handlers {

namespace {

// Tells a missing field from an empty one, which valueOf cannot: an emptied port field is a
// choice, a missing one is not.
bool posted(const std::map<std::string, std::string>& fields, const std::string& name) {
    return fields.find(name) != fields.end();
}

std::string valueOf(const std::map<std::string, std::string>& fields, const std::string& name) {
    auto it = fields.find(name);
    return it == fields.end() ? std::string() : it->second;
}

// A whole decimal number, a leading "+" allowed; none for anything else, also past the range.
std::optional<std::int64_t> parseDecimal(std::string_view text) {
    // std::from_chars accepts a "-" but no "+", so the plus is removed first.
    if (text.starts_with('+')) text.remove_prefix(1);
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing text such as "12x"; a lone "+" is empty by now.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// A port number from 1 to 65535 written in decimal digits only.
bool isPortNumber(std::string_view text) {
    if (text.empty() || text.size() > 5) return false;
    // Needed although parseDecimal checks the text too, since that would accept "+80". Five digits
    // can still be too large: "65536" passes here and fails the range check below.
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    auto number = parseDecimal(text);
    return number && *number >= 1 && *number <= 65535;
}

// Messages of several refused fields follow one another.
void addError(StatusForm& form, std::string_view message) {
    if (!form.Error.empty()) form.Error += " ";
    form.Error += message;
}

}  // namespace

// An empty status counts as not connected; any other text closes the form to visitors.
bool connectionOpenToVisitors(std::string_view nxStatus) { return nxStatus == "Not Connected" || nxStatus.empty(); }

// A login outranks the other two conditions. Without one, both must hold: "Not Connected" from the
// loopback gives Connection, the same status from elsewhere gives Nothing.
StatusAccess statusAccess(bool isAuthUser, std::string_view nxStatus, bool fromLoopback) {
    if (isAuthUser) return StatusAccess::Everything;
    if (connectionOpenToVisitors(nxStatus) && fromLoopback) return StatusAccess::Connection;
    return StatusAccess::Nothing;
}

// With Connection access only nxport, nxpassword and nxadminuser are read. A refused field adds
// its message but does not discard the others: a bad nxport next to a new password yields an error
// and the password setting. ConnectionChange is set only by those three fields.
StatusForm readStatusForm(const std::map<std::string, std::string>& fields, StatusAccess access,
                          std::string_view storedUsername) {
    namespace keys = db::keys;
    StatusForm form;
    if (access == StatusAccess::Nothing) return form;
    const bool everything = access == StatusAccess::Everything;

    if (everything) {
        form.RestoreFile = valueOf(fields, "restore");
        // The actions are listed as backup, restore, purge, whatever the order of the posted
        // fields. A restore without a chosen file is dropped without a message.
        if (posted(fields, "backup")) form.Actions.push_back(Maintenance::Backup);
        if (posted(fields, "restore_action") && !form.RestoreFile.empty()) form.Actions.push_back(Maintenance::Restore);
        if (posted(fields, "purge_backups")) form.Actions.push_back(Maintenance::Purge);
        // Browsers leave an unticked checkbox out of the post, so a missing field means off. For a
        // sender with Connection access this is not evaluated, and debug stays as it is.
        if (posted(fields, "debug")) {
            form.Settings.emplace_back(keys::kDebug, "true");
        } else {
            form.DebugOff = true;
        }
        form.ResumeTimers = posted(fields, "resumetimers");
    }
    if (posted(fields, "nxport")) {
        // Empty stands for the VMS's default port. Any other text would leave the program unable
        // to send a single request, so the VMS would never answer "Not Connected" and nobody could
        // log in again to correct it.
        if (std::string port = valueOf(fields, "nxport"); port.empty() || isPortNumber(port)) {
            form.Settings.emplace_back(keys::kNxPort, std::move(port));
            form.ConnectionChange = true;
        } else {
            addError(form, kBadNxPort);
        }
    }
    if (everything && posted(fields, "vyrnport")) {
        // Unlike nxport, an empty value is refused here.
        if (std::string port = valueOf(fields, "vyrnport"); isPortNumber(port)) {
            form.Settings.emplace_back(keys::kPort, std::move(port));
        } else {
            addError(form, kBadVyrnPort);
        }
    }
    if (everything && posted(fields, "allowedhosts")) {
        if (std::string names = valueOf(fields, "allowedhosts"); isValidAllowedHosts(names)) {
            // What gets stored is the joined form of the names, not the text as posted.
            form.Settings.emplace_back(keys::kAllowedHosts, joinedAllowedHosts(names));
        } else {
            addError(form, kBadAllowedHosts);
        }
    }
    // An empty password means "unchanged", so the form can be saved without typing it again. Any
    // other value counts as a connection change, even if it equals the stored one.
    if (std::string password = valueOf(fields, "nxpassword"); !password.empty()) {
        form.Settings.emplace_back(keys::kPassword, std::move(password));
        form.ConnectionChange = true;
    }
    if (posted(fields, "nxadminuser")) {
        // Only a different name is a change; emptying the field counts as one when a name is
        // stored.
        if (std::string user = valueOf(fields, "nxadminuser"); user != storedUsername) {
            form.Settings.emplace_back(keys::kUsername, std::move(user));
            form.ConnectionChange = true;
        }
    }
    return form;
}

// Missing or unusable fields leave the defaults of LoggingForm in place: a maxRecentActions of
// "0", "-5" or "abc" is ignored without a message.
LoggingForm readLoggingForm(const std::map<std::string, std::string>& fields) {
    LoggingForm form;
    if (std::string logging = valueOf(fields, "recentActionsLogging"); !logging.empty()) {
        form.RecentActionsLogging = std::move(logging);
    }
    if (auto count = parseDecimal(valueOf(fields, "maxRecentActions")); count && *count > 0) {
        form.MaxRecentActions = *count;
    }
    form.ClearLogRecords = posted(fields, "clear_log");
    return form;
}

// Only an empty setting is replaced by the log's default capacity; other text is shown as stored,
// without checking that it is a number.
std::string shownMaxRecentActions(std::string_view setting) {
    return setting.empty() ? std::to_string(automation::RecentActionsLog::kDefaultCapacity) : std::string(setting);
}

}  // namespace vyrn::handlers
