// The Windows Event Log under the service: its WARN and ERROR records become events of the source
// "Vyrn" in the Application log, each event's message the record's line. The install registers
// the source and the uninstall removes it (EventLogSources); the service reports through an
// EventReporter. Both are seams, so that what goes where is tested on any platform; their
// Windows back ends are in event_log_windows.cpp.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "platform/error.hpp"
#include "platform/log.hpp"

namespace vyrn::service {

inline constexpr std::string_view kEventLogSource = "Vyrn";
// Where the Event Log's viewers look the source up.
inline constexpr std::string_view kEventLogSourceKey =
    "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\Vyrn";
static_assert(kEventLogSourceKey.ends_with(kEventLogSource));
// The program carries no message table of its own. EventCreate.exe, part of every Windows since
// XP, has one whose messages 1 to 1000 are "%1", the event's text alone: registered as the
// source's message file, the viewers show each record's line as it is, without the "description
// cannot be found" wrapper they put around the text of a source without one.
inline constexpr std::string_view kEventMessageFile = "%SystemRoot%\\System32\\EventCreate.exe";
inline constexpr unsigned kEventId = 1;
// The source's TypesSupported: errors (EVENTLOG_ERROR_TYPE, 1) and warnings (EVENTLOG_WARNING_TYPE, 2).
inline constexpr unsigned kEventTypesSupported = 0x0001 | 0x0002;
// The longest message sent, in bytes of UTF-8: an event's text takes at most 31,839 UTF-16 units,
// and no text has more of those than bytes.
inline constexpr std::size_t kMaxEventMessageBytes = 31000;

enum class EventKind { Warning, Error };

// Sends events of one source to the Event Log.
class EventReporter {
public:
    virtual ~EventReporter() = default;
    virtual void report(EventKind kind, std::string_view message) = 0;
};

// A destination of the log that sends WARN records as warnings and ERROR records as errors, the
// line without its newline and cut to kMaxEventMessageBytes at a character boundary; other
// records are not sent.
platform::LogDestination eventLogDestination(std::shared_ptr<EventReporter> reporter);

// The registration of an Event Log source in the registry.
class EventLogSources {
public:
    virtual ~EventLogSources() = default;
    // Creates or updates the source's key, naming kEventMessageFile.
    virtual platform::Status registerSource() = 0;
    // Removes the key; one that is not there is no error.
    virtual platform::Status removeSource() = 0;
};

// The Windows back ends (built on Windows only): the registry, and the Event Log itself (none
// when the source cannot be opened).
std::unique_ptr<EventLogSources> windowsEventLogSources();
std::shared_ptr<EventReporter> windowsEventReporter();

}  // namespace vyrn::service
