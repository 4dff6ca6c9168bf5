// The pure steps of the status and logging pages: who may change what, what a posted status form
// asks for, and what a posted logging form sets.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vyrn::handlers {

// What a posted status form may change.
enum class StatusAccess {
    Everything,  // a logged-in administrator
    Connection,  // nxport, nxadminuser and nxpassword only: the setup of a fresh installation
    Nothing,
};

// Whether the connection fields are open to a visitor without a login: while the VMS reads "Not
// Connected", and also before it has ever answered (the setting is still empty), as on a fresh
// installation whose VMS port is not yet right: nobody can log in then, and the page is the only
// way to repair it.
bool connectionOpenToVisitors(std::string_view nxStatus);

// A visitor without a login sets up the connection only while it is open to visitors and only
// from this machine: with debug on the program listens on every interface, and a visitor from the
// network could otherwise point it at an account of their choosing.
StatusAccess statusAccess(bool isAuthUser, std::string_view nxStatus, bool fromLoopback);

// The database maintenance buttons, in the order they are carried out.
enum class Maintenance { Backup, Restore, Purge };

// What a posted status form asks for.
struct StatusForm {
    std::vector<Maintenance> Actions;  // the buttons posted; Restore only with a file chosen
    std::string RestoreFile;           // the "restore" selector
    // Settings to store, key and value, in the order they are written.
    std::vector<std::pair<std::string_view, std::string>> Settings;
    bool ConnectionChange = false;  // the VMS port, user or password was posted anew
    bool DebugOff = false;          // a logged-in form without the debug switch turns debug off
    // A logged-in form's "resumetimers" switch: on when posted, off when not; none otherwise.
    std::optional<bool> ResumeTimers;
    std::string Error;  // the fields refused and not stored; empty when none was
};

// The message for a program port that is not a whole number from 1 to 65535: stored, it would stop
// the next start.
inline constexpr std::string_view kBadVyrnPort = "Vyrn port must be a whole number from 1 to 65535";
// The message for a VMS port that is neither empty (the default port) nor such a number: stored, it
// would cut the program off from the VMS for good.
inline constexpr std::string_view kBadNxPort = "Nx Server port must be a whole number from 1 to 65535";

// The message for an AllowedHosts field that is not a list of host names: stored, a name such as
// "vyrn.example:8080" or "http://vyrn.example" would never match a request.
inline constexpr std::string_view kBadAllowedHosts =
    "Allowed host names must be host names (letters, digits, dots, hyphens) separated by commas or spaces, "
    "without scheme or port";

// The fields that count for `access`, each read by its presence (buttons, the port fields, the
// debug switch) or its value (an empty password keeps the stored one; a user name counts only when
// it differs from `storedUsername`). The switches of debug and of resuming timers count only in a
// logged-in form. Allowed host names are stored as joinedAllowedHosts gives them.
StatusForm readStatusForm(const std::map<std::string, std::string>& fields, StatusAccess access,
                          std::string_view storedUsername);

// What a posted logging form sets.
struct LoggingForm {
    std::optional<std::string> RecentActionsLogging;  // as posted, when not empty
    std::optional<std::int64_t> MaxRecentActions;     // a decimal integer above 0; anything else is ignored
    bool ClearLogRecords = false;                     // the button "clear_log" was posted
};

LoggingForm readLoggingForm(const std::map<std::string, std::string>& fields);

// The capacity the logging page shows: the stored text, or the default when nothing is stored.
std::string shownMaxRecentActions(std::string_view setting);

}  // namespace vyrn::handlers
