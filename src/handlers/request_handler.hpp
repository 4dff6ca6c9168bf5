// The one handler the HTTP server calls for every request.
#pragma once

#include <optional>

#include "handlers/form.hpp"
#include "http/http.hpp"

namespace vyrn::handlers {

// Memory figures first (on the decoded path), then by method: GET and POST to their routers,
// PUT and DELETE 501, anything else 405.
void requestHandler(http::HttpResponse& response, const http::HttpRequest& request);

// Whether requestHandler answers the request without waiting on anything (no database, no VMS),
// so the server may run it on its I/O thread: the memory figures, when the Host alone decides
// (localhost, an IP literal, or a Host refused for its form). A name that the computer's names or
// the setting AllowedHosts must decide needs the database, so it goes to a thread of its own.
bool answersAtOnce(const http::HttpRequest& request);

// What a form's POST answers with: what the GET router gives for the same target, on a response
// started afresh (so the router's session check sets any cookie once).
void answerAsGet(http::HttpResponse& response, const http::HttpRequest& request);

// The fields a page form posted, for a logged-in user. None when the request has been answered
// already: without a login by the page itself (answerAsGet), a body that cannot be read by 400.
std::optional<FormPairs> readPostedForm(http::HttpResponse& response, const http::HttpRequest& request,
                                        bool isAuthUser);

void getHandler(http::HttpResponse& response, const http::HttpRequest& request);
void postHandler(http::HttpResponse& response, const http::HttpRequest& request);

}  // namespace vyrn::handlers
