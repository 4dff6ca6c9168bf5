// Logging in and out with VMS credentials.
#pragma once

#include "db/system_status.hpp"
#include "platform/http.hpp"

namespace vyrn::handlers {

void handleLoginGet(platform::HttpResponse& response, const platform::HttpRequest& request, bool isAuthUser,
                    const db::systemStatus& status);
void handleLoginPost(platform::HttpResponse& response, const platform::HttpRequest& request,
                     const db::systemStatus& status);
void handleLogoutGet(platform::HttpResponse& response, const platform::HttpRequest& request);

// A 302 to the location.
void redirect(platform::HttpResponse& response, std::string location);

}  // namespace vyrn::handlers
