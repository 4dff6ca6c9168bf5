// Pages without data of their own, and the embedded static files.
#pragma once

#include <string>
#include <string_view>

#include "handlers/request_context.hpp"
#include "http/http.hpp"

namespace vyrn::handlers {

void handleStaticHTMLGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);
void handleStaticFileGet(http::HttpResponse& response, const http::HttpRequest& request);

// The type for the text after the last "." of the target (the whole target without one), or empty.
std::string contentTypeFor(std::string_view target);

}  // namespace vyrn::handlers
