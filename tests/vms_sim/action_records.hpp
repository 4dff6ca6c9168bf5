// What the simulated VMS did when its rules ran, for tests to inspect.
#pragma once

#include <string>

namespace vyrn::vms_sim {

// One rule action that ran (or was refused), in the order the actions finished.
struct ActionRecord {
    std::string ruleId;      // canonical: bare, lower case
    std::string actionType;  // as the rule names it: "execHttpRequestAction", "http", "siteHttp", ...
    std::string target;      // the URL (a password in it masked) or site endpoint; empty for others
    std::string body;        // the body sent, placeholders already replaced
    int status = 0;          // the answer's HTTP status; 0 when none came or nothing was sent
    // "sent" (an answer came), "failed" (no answer), "notified" (a notification was shown),
    // "unsupported" (an action the simulator does not perform), "tooDeep" (a chain of rules
    // calling the server went too deep and was cut here).
    std::string outcome;
};

// A popup (legacy showPopupAction) or desktop notification (desktopNotification) shown to users.
struct Notification {
    std::string ruleId;
    std::string actionType;
    std::string caption;  // the event's texts
    std::string description;
    std::string source;
};

}  // namespace vyrn::vms_sim
