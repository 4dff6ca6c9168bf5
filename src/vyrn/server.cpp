#include "vyrn/server.hpp"

#include <memory>

#include "automation/log_level.hpp"
#include "db/db_handle.hpp"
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

std::unique_ptr<platform::SignalWatcher> signalWatcher;
std::unique_ptr<Application> application;
std::unique_ptr<http::HttpServer> server;
// Set by runServer for the life of the server; cleanupResources tells it the shutdown has begun.
service::ServiceNotifier* notifier = nullptr;

}  // namespace

platform::CancelToken& shutdownToken() {
    static platform::CancelToken token;
    return token;
}

platform::WaitGroup& shutdownTasks() {
    static platform::WaitGroup tasks;
    return tasks;
}

bool isWellFormedPort(std::string_view port) {
    if (port.empty() || port.size() > 5) return false;
    for (char c : port) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

bool isPortAvailable(std::string_view port) { return platform::canListenOnAllInterfaces(port); }

void setupGracefulShutdown() {
    if (!signalWatcher) signalWatcher = std::make_unique<platform::SignalWatcher>(shutdownToken());
}

void runServer(service::ServiceNotifier& serviceNotifier) {
    notifier = &serviceNotifier;
    platform::setMemoryBudget();
    setupGracefulShutdown();

    if (auto error = db::initSQLite(); !error.ok()) {
        logError("Failed to initialize database", {{"err", error.error().text()}});
        platform::exitProcess(1);
    }
    application = std::make_unique<Application>(db::handle());
    Application& app = *application;
    automation::setLogLevel(app.database());
    automation::applyLogFileSettings(app.database());
    app.automation().recentActions().initialize();
    db::migrateDebugSetting(db::handle());
    {
        nx::VmsClient vms = nx::VmsClient::fromSettings(db::handle());
        nx::refreshLocalServerInfo(vms);
    }
    app.automation().start(shutdownToken(), shutdownTasks());

    // The level set above decides the monitor and the bind address; later changes do not.
    bool debugAtStart = platform::logEnabled(platform::LogLevel::Debug);
    if (debugAtStart) startMemoryMonitoring(shutdownToken(), shutdownTasks());

    std::string port = db::getSetting(db::handle(), db::keys::kPort);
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

    logInfo("Debug mode", {{"debug", db::getSetting(db::handle(), db::keys::kDebug)}});
    logInfo("Vyrn version", {{"version", platform::kVyrnVersion}});
    logInfo("Vyrn build date", {{"buildDate", platform::kBuildDate}});

    std::string host = debugAtStart ? "0.0.0.0" : "127.0.0.1";
    logInfo("Server starting", {{"address", "http://" + host + ":" + port}});
    server = std::make_unique<http::HttpServer>(app.requestHandler(), http::HttpServerLimits{}, handlers::answersAtOnce,
                                                [&app] { app.database().closeIdleConnections(1); });
    if (auto error = server->listen(host, static_cast<std::uint16_t>(std::stoi(port))); !error.ok()) {
        logError("HTTP server error", {{"err", error.error().text()}});
        notifier->status("HTTP server error: " + error.error().text());
    } else {
        // Connections are accepted from here on.
        notifier->ready("Serving on http://" + host + ":" + port);
    }

    shutdownToken().wait();
    cleanupResources();
    notifier = nullptr;
}

void cleanupResources() {
    if (notifier) notifier->stopping();
    logInfo("Starting graceful shutdown...");
    shutdownToken().cancel();

    if (server) {
        logInfo("Shutting down HTTP server...");
        if (auto error = server->shutdown(kShutdownDeadline); !error.ok()) {
            logError("HTTP server shutdown error", {{"err", error.error().text()}});
        } else {
            logInfo("HTTP server shutdown completed");
        }
    }

    // The timer loop, one of these tasks, stopped the cron scheduler as soon as the token was
    // cancelled and joins the firings under way before it counts itself out: none outlives the
    // database.
    logInfo("Waiting for goroutines to finish...");
    shutdownTasks().wait();
    if (application) application->automation().join();

    if (db::isDatabaseOpen()) {
        logInfo("Closing database connection...");
        if (auto error = db::closeDatabase(); !error.ok()) {
            logError("Database close error", {{"err", error.error().text()}});
        } else {
            logInfo("Database connection closed");
        }
    }
    logInfo("Graceful shutdown completed");
}

}  // namespace vyrn
