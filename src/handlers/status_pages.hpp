// The status page ("/status.html": the VMS connection, the program's port, debug logging and the
// database backups) and the logging configuration page ("/logging-config.html").
#pragma once

#include "handlers/html_out.hpp"
#include "handlers/request_context.hpp"
#include "http/http.hpp"

namespace vyrn::handlers {

// The page from the request's snapshot, the stored password left out.
void handleStatusGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);

// Runs the maintenance button that was clicked, stores the settings the visitor may change,
// checks a changed VMS account, refreshes the local server's identity and rewrites config.json;
// answers with the page and its messages. A visitor without a login may only set up the
// connection of a fresh installation from this machine.
void handleStatusPost(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);

// GET shows the recent actions log's settings and, to a logged-in administrator, the recent log
// records at the level of the query's "level" and above, newest first. POST stores the settings
// and returns to the status page; with "clear_log" it also empties the recent log records and
// returns to the logging page.
void handleLoggingConfig(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);

// layout.html with status.html: the connection badge and fields, the advanced settings and the
// backup files of page.Status, page.ErrorMessage and page.SuccessMessage.
void renderStatusPage(http::HttpResponse& response, const HtmlOut& page);

// layout.html with logging-config.html, from page.Status, page.LogRecords, page.LogLevelFilter and
// page.ErrorMessage.
void renderLoggingConfigPage(http::HttpResponse& response, const HtmlOut& page);

}  // namespace vyrn::handlers
