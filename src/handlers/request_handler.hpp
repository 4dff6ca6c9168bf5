// The one handler the HTTP server calls for every request.
#pragma once

#include "handlers/request_context.hpp"
#include "http/http.hpp"

namespace vyrn::handlers {

// Every request passes the host check, then the cross-site check; the memory figures answer on
// the decoded path whatever the method; a GET or POST is answered by the route table (answerRoute)
// with a settings snapshot and its session checked; PUT and DELETE get 501, anything else 405.
// The handlers work from `services` (their RequestContext passes them on).
void requestHandler(http::HttpResponse& response, const http::HttpRequest& request, const Services& services);

// Whether requestHandler answers the request without waiting on anything (no database, no VMS),
// so the server may run it on its I/O thread: the memory figures, when the Host alone decides
// (localhost, an IP literal, or a Host refused for its form). A name that the computer's names or
// the setting AllowedHosts must decide needs the database, so it goes to a thread of its own.
bool answersAtOnce(const http::HttpRequest& request);

// The request's row of the route table under its access rule: a visitor without a login gets a
// LoggedIn row's refusal, a peer not on this machine a Loopback row's 403; the others its handler.
// A method without rows gets 405 (PUT and DELETE 501).
void answerRoute(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);

}  // namespace vyrn::handlers
