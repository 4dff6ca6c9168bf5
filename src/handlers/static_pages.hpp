// Pages without data of their own, and the embedded static files.
#pragma once

#include <string>
#include <string_view>

#include "db/system_status.hpp"
#include "platform/http.hpp"

namespace vyrn::handlers {

void handleStaticHTMLGet(platform::HttpResponse& response, const platform::HttpRequest& request, bool isAuthUser,
                         const db::systemStatus& status);
void handleStaticFileGet(platform::HttpResponse& response, const platform::HttpRequest& request);

// The type for the text after the last "." of the target (the whole target without one), or empty.
std::string contentTypeFor(std::string_view target);

}  // namespace vyrn::handlers
