// The server's life: the start-up sequence, serving, and the ordered shutdown.
#pragma once

#include <string_view>

#include "http/http.hpp"
#include "platform/log.hpp"
#include "platform/sync.hpp"
#include "service/service_runtime.hpp"

namespace vyrn {

// The token every background loop watches; cancelled by a signal or the service's stop request.
// The one piece of the server kept for the process rather than inside runServer: a stop request
// comes from outside runServer's call (the signal watcher's thread, Windows' console control
// handler, and under the Windows service manager the control handler, through runService's
// requestStop in main.cpp), possibly before runServer has made anything or after it returned.
platform::CancelToken& shutdownToken();

// Runs the start-up sequence (the database opened, the application object built on it, the
// signals taken by a watcher of its own), serves the request handler until the shutdown token is
// cancelled, then shuts down in order and returns: the server stopped (at most 30 s for requests
// in progress), the background tasks and the engines waited for, the database closed. The requests
// that handlers::answersAtOnce picks run on the server's I/O thread. Start-up failures end the
// process with status 1. The notifier hears when the server answers on its port and when the
// shutdown begins (the service manager, when running as the service). What it made stays in
// memory until the process ends, for the requests still running past the deadline.
void runServer(service::ServiceNotifier& notifier);

// One to five decimal digits and nothing else.
bool isWellFormedPort(std::string_view port);
bool isPortAvailable(std::string_view port);

}  // namespace vyrn
