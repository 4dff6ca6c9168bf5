/*
 * Turns log records into event reports: the level picks the kind, and the line is trimmed before
 * it is handed over.
 */
#include "service/event_log.hpp"

#include <utility>

#include "platform/utf8.hpp"

namespace vyrn::service {

namespace {

std::string_view eventMessage(std::string_view line) {
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    return platform::utf8Prefix(line, kMaxEventMessageBytes);
}

}  // namespace

platform::LogDestination eventLogDestination(std::shared_ptr<EventReporter> reporter) {
    // The closure shares ownership of the reporter, which must not be null: it is used untested.
    return [reporter = std::move(reporter)](platform::LogLevel level, std::string_view line) {
        if (level == platform::LogLevel::Warn) {
            reporter->report(EventKind::Warning, eventMessage(line));
        } else if (level == platform::LogLevel::Error) {
            reporter->report(EventKind::Error, eventMessage(line));
        }
    };
}

}  // namespace vyrn::service
