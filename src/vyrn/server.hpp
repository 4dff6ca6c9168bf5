// The server's life: the start-up sequence, serving, and the ordered shutdown.
#pragma once

#include <string_view>

#include "http/http.hpp"
#include "platform/log.hpp"
#include "platform/sync.hpp"
#include "service/service_runtime.hpp"

namespace vyrn {

// The token every background loop watches; cancelled by a signal or the service's stop request.
platform::CancelToken& shutdownToken();
// The background tasks that shutdown waits for (timer loop, memory monitor).
platform::WaitGroup& shutdownTasks();

// Runs the start-up sequence (the database opened, the application object built on it), serves
// the request handler until shutdown, cleans up and returns; the requests that
// handlers::answersAtOnce picks run on the server's I/O thread. Start-up failures end the process
// with status 1. The notifier hears when the server answers on its port and when the shutdown
// begins (the service manager, when running as the service).
void runServer(service::ServiceNotifier& notifier);

// Blocks SIGINT and SIGTERM in every thread and starts the watcher that turns the first of them
// into a cancelled shutdown token. Later signals change nothing.
void setupGracefulShutdown();

// Stops the server (at most 30 s for requests in progress), waits for the background tasks and
// closes the database.
void cleanupResources();

// One to five decimal digits and nothing else.
bool isWellFormedPort(std::string_view port);
bool isPortAvailable(std::string_view port);

}  // namespace vyrn
