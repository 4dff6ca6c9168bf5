// systemd's notification protocol spoken directly: one datagram per notification to the socket
// NOTIFY_SOCKET names, and the watchdog interval of WATCHDOG_USEC and WATCHDOG_PID. The same
// wire behaviour as sd_notify and sd_watchdog_enabled of libsystemd, without loading that
// library (and the six it pulls in) into a process that needs only these two.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.hpp"

namespace vyrn::service {

// Where NOTIFY_SOCKET points: a path ("/run/systemd/notify") or, when the text begins with '@',
// a name in the abstract namespace (the '@' stands for the leading NUL byte of the address).
struct NotifySocketAddress {
    std::string name;  // the path, or the abstract name without its '@'
    bool abstract = false;
};

// The address a NOTIFY_SOCKET text names; nothing for a text systemd would not give: empty,
// neither '/' nor '@' first, "@" alone, or too long for a socket address.
std::optional<NotifySocketAddress> notifySocketAddress(std::string_view text);

// The watchdog interval systemd asks of the process with ID `ownPid`, from the texts of
// WATCHDOG_USEC and WATCHDOG_PID (null when unset): zero when there is none, when the
// microseconds are not a positive decimal number, or when WATCHDOG_PID names another process
// (the variables were inherited from a service that started this one).
std::chrono::microseconds watchdogIntervalFrom(const char* usec, const char* pid, long ownPid);

// Sends `message` as one datagram to the socket `address` names. An error says why it could not
// be sent (no such socket, refused, too long).
platform::Status sendNotification(const NotifySocketAddress& address, std::string_view message);

}  // namespace vyrn::service
