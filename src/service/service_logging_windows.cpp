// Under the Windows service: the log file and the Event Log.
#include "platform/log_file.hpp"
#include "platform/paths.hpp"
#include "service/event_log.hpp"
#include "service/service_logging.hpp"

namespace vyrn::service {

void startServiceLogging() {
    platform::LogFileOptions options;
    options.path = platform::programPaths().logFile;
    platform::startLogFile(options);
    if (auto reporter = windowsEventReporter()) {
        platform::setLogDestination("eventlog", eventLogDestination(std::move(reporter)));
    }
}

}  // namespace vyrn::service
