// Logging in and out with VMS credentials.
#pragma once

#include "handlers/request_context.hpp"
#include "http/http.hpp"

namespace vyrn::handlers {

void handleLoginGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);
void handleLoginPost(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);
// Ends the browser's VMS session and expires its cookie, then leads to the start page.
void handleLogoutGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);

// A 302 to the location.
void redirect(http::HttpResponse& response, std::string location);

}  // namespace vyrn::handlers
