// The one handler the HTTP server calls for every request.
#pragma once

#include "platform/http.hpp"

namespace vyrn::handlers {

// Memory figures first (on the decoded path), then by method: GET and POST to their routers,
// PUT and DELETE 501, anything else 405.
void requestHandler(platform::HttpResponse& response, const platform::HttpRequest& request);

void getHandler(platform::HttpResponse& response, const platform::HttpRequest& request);
void postHandler(platform::HttpResponse& response, const platform::HttpRequest& request);

}  // namespace vyrn::handlers
