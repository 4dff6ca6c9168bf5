// The status page ("/status.html": the VMS connection, the program's port, debug logging and the
// database backups) and the logging configuration page ("/logging-config.html").
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "db/system_status.hpp"
#include "handlers/log_records_model.hpp"
#include "handlers/render.hpp"
#include "handlers/request_context.hpp"
#include "http/http.hpp"

namespace vyrn::handlers {

// The settings the status page shows: never the stored password, whose field is always empty.
struct StatusSettings {
    std::string nxStatus;  // "Connected", "Not Connected", or empty before the VMS has ever answered
    std::string nxPort;
    std::string nxUsername;
    std::string vyrnPort;
    std::string debug;
    std::string allowedHosts;
    bool resumeTimers = false;             // "ResumeTimersAfterRestart" is "true"
    std::vector<std::string> backupFiles;  // the restore selector's, as the snapshot lists them
};

StatusSettings statusSettingsOf(const db::systemStatus& status);

// What the status page shows.
struct StatusPage {
    PageCommon common;
    StatusSettings settings;
};

// What the logging configuration page shows.
struct LoggingPage {
    PageCommon common;
    std::string recentActionsLogging;        // the setting as stored
    std::string maxRecentActions;            // the setting as stored
    std::vector<ShownLogRecord> logRecords;  // a logged-in administrator's: the recent records, newest first
    std::string levelFilter;                 // the level chosen, empty for all
};

// The page from the request's snapshot.
void handleStatusGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);

// Runs the maintenance button that was clicked, stores the settings the visitor may change,
// checks a changed VMS account, refreshes the local server's identity and rewrites config.json;
// answers with the page and its messages. A visitor without a login may only set up the
// connection of a fresh installation from this machine.
void handleStatusPost(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);

// The recent actions log's settings and, to a logged-in administrator, the recent log records at
// the level of the query's "level" and above, newest first.
void handleLoggingConfigGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);
// Stores the settings and returns to the status page; with "clear_log" it also empties the recent
// log records and returns to the logging page.
void handleLoggingConfigPost(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);

// layout.html with status.html: the connection badge and fields, the advanced settings, the
// backup files and the messages.
void renderStatusPage(http::HttpResponse& response, TemplateRegistry& templates, const StatusPage& page);

// layout.html with logging-config.html.
void renderLoggingConfigPage(http::HttpResponse& response, TemplateRegistry& templates, const LoggingPage& page);

}  // namespace vyrn::handlers
