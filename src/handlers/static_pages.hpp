// Pages without data of their own, the embedded static files, and a POST to no form.
#pragma once

#include <string>
#include <string_view>

#include "handlers/request_context.hpp"
#include "http/http.hpp"

namespace vyrn::handlers {

void handleStaticHTMLGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);
void handleStaticFileGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);

// Nothing is written: 200 with an empty body, and a DEBUG record of the request's headers without
// those that carry credentials.
void handleNothingPosted(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);

// The type for the text after the last "." of the target (the whole target without one), or empty.
std::string contentTypeFor(std::string_view target);

}  // namespace vyrn::handlers
