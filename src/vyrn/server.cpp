#include "vyrn/server.hpp"

#include <memory>

#include "automation/log_level.hpp"
#include "db/program_database.hpp"
#include "db/settings.hpp"
#include "db/settings_keys.hpp"
#include "db/system_status.hpp"
#include "handlers/request_handler.hpp"
#include "http/http_server.hpp"
#include "nx/local_server.hpp"
#include "platform/build_info.hpp"
#include "platform/fatal.hpp"
#include "platform/memory_stats.hpp"
#include "platform/net.hpp"
#include "platform/signal_watcher.hpp"
#include "vyrn/application.hpp"
#include "vyrn/memory_monitor.hpp"

namespace vyrn {

using platform::logError;
using platform::logInfo;

namespace {

constexpr std::chrono::seconds kShutdownDeadline{30};

// What runServer makes for the server's life, in the order it makes them.
struct RunningServer {
    explicit RunningServer(service::ServiceNotifier& notifier) : notifier(notifier), signals(shutdownToken()) {}

    // Hears when the server answers on its port and when the shutdown begins.
    service::ServiceNotifier& notifier;
    // Made before any other thread starts, so that every thread has SIGINT and SIGTERM blocked and
    // the watcher alone takes them; the first turns into a cancelled shutdown token.
    platform::SignalWatcher signals;
    // The background tasks the shutdown waits for (the timer loop, the memory monitor).
    platform::WaitGroup tasks;
    std::unique_ptr<db::Database> database;
    std::unique_ptr<Application> application;
    std::unique_ptr<http::HttpServer> server;
};

// Stops the server (at most 30 s for requests in progress), waits for the background tasks and
// the engines, and closes the database.
void shutDown(RunningServer& running) {
    running.notifier.stopping();
    logInfo("Starting graceful shutdown...");
    shutdownToken().cancel();

    if (running.server) {
        logInfo("Shutting down HTTP server...");
        if (auto error = running.server->shutdown(kShutdownDeadline); !error.ok()) {
            logError("HTTP server shutdown error", {{"err", error.error().text()}});
        } else {
            logInfo("HTTP server shutdown completed");
        }
    }

    // The timer loop, one of these tasks, stopped the cron scheduler as soon as the token was
    // cancelled and joins the firings under way before it counts itself out: none outlives the
    // database.
    logInfo("Waiting for goroutines to finish...");
    running.tasks.wait();
    if (running.application) running.application->automation().join();

    if (running.database && !running.database->isClosed()) {
        logInfo("Closing database connection...");
        if (auto error = running.database->close(); !error.ok()) {
            logError("Database close error", {{"err", error.error().text()}});
        } else {
            logInfo("Database connection closed");
        }
    }
    logInfo("Graceful shutdown completed");
}

}  // namespace

// Built on the first call and the same object on every later one, so the background threads can
// hold references to it until the process ends.
platform::CancelToken& shutdownToken() {
    static platform::CancelToken token;
    return token;
}

// Checks the form only. Five digits at most also means that std::stoi in runServer can neither
// throw nor overflow an int.
bool isWellFormedPort(std::string_view port) {
    if (port.empty() || port.size() > 5) return false;
    for (char c : port) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// The answer holds only for the moment of the call: another process can take the port before
// listen, which therefore reports its own error.
bool isPortAvailable(std::string_view port) { return platform::canListenOnAllInterfaces(port); }

void runServer(service::ServiceNotifier& serviceNotifier) {
    platform::setMemoryBudget();
    // Never destroyed: a handler still running past the shutdown deadline may go on using the
    // server, the application and the (by then closed) database, and the process ends once
    // runServer returns without running destructors (platform::exitProcess).
    RunningServer& running = *new RunningServer(serviceNotifier);

    auto database = db::initSQLite();
    if (!database) {
        logError("Failed to initialize database", {{"err", database.error().text()}});
        platform::exitProcess(1);
    }
    running.database = std::move(*database);
    db::Database& db = *running.database;
    running.application = std::make_unique<Application>(db);
    Application& app = *running.application;
    automation::setLogLevel(db);
    automation::applyLogFileSettings(db);
    app.automation().recentActions().initialize();
    db::migrateDebugSetting(db);
    {
        nx::VmsClient vms = nx::VmsClient::fromSettings(db);
        nx::refreshLocalServerInfo(vms);
    }
    app.automation().start(shutdownToken(), running.tasks);

    // The level set above decides the monitor and the bind address; later changes do not.
    bool debugAtStart = platform::logEnabled(platform::LogLevel::Debug);
    if (debugAtStart) startMemoryMonitoring(shutdownToken(), running.tasks);

    std::string port = db::getSetting(db, db::keys::kPort);
    if (!isWellFormedPort(port)) {
        logError("Something's really wrong with the port number in config.json. Please check the settings.");
        platform::exitProcess(1);
    }
    if (isPortAvailable(port)) {
        logInfo("Port is available", {{"port", port}});
    } else {
        logError("Configured port is not available - application will not start", {{"port", port}});
        platform::exitProcess(1);
    }

    logInfo("Debug mode", {{"debug", db::getSetting(db, db::keys::kDebug)}});
    logInfo("Vyrn version", {{"version", platform::kVyrnVersion}});
    logInfo("Vyrn build date", {{"buildDate", platform::kBuildDate}});

    std::string host = debugAtStart ? "0.0.0.0" : "127.0.0.1";
    logInfo("Server starting", {{"address", "http://" + host + ":" + port}});
    running.server = std::make_unique<http::HttpServer>(app.requestHandler(), http::HttpServerLimits{},
                                                        handlers::answersAtOnce, [&db] { db.closeIdleConnections(1); });
    if (auto error = running.server->listen(host, static_cast<std::uint16_t>(std::stoi(port))); !error.ok()) {
        logError("HTTP server error", {{"err", error.error().text()}});
        running.notifier.status("HTTP server error: " + error.error().text());
    } else {
        // Connections are accepted from here on.
        running.notifier.ready("Serving on http://" + host + ":" + port);
    }

    shutdownToken().wait();
    shutDown(running);
}

}  // namespace vyrn
