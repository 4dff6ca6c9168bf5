// The read-only views of the VMS's devices and of the named lists: the server list
// ("/servers.html", open to every visitor), the camera passwords ("/passwords.html", with
// thumbnails at "/passwords.html?showThumbnails") and the lists page ("/lists.html").
#pragma once

#include <string>

#include "handlers/html_out.hpp"
#include "handlers/request_context.hpp"
#include "http/http.hpp"

namespace vyrn::handlers {

inline constexpr const char* kShowThumbnails = "showThumbnails";

// The VMS's servers, their IDs without braces; an empty table when the VMS does not answer.
void handleServersGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);

// For a logged-in administrator, every camera with its stored credentials; option is
// kShowThumbnails or empty. A visitor is asked to log in and the VMS is not asked. The page is
// never kept in the browser's cache.
void handlePasswordsGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx,
                        const std::string& option);

// Every entry of the named lists, for a logged-in administrator.
void handleListsGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);

// layout.html with servers.html, passwords.html or lists.html, from the page's lists.
void renderServersPage(http::HttpResponse& response, const HtmlOut& page);
void renderPasswordsPage(http::HttpResponse& response, const HtmlOut& page);
void renderListsPage(http::HttpResponse& response, const HtmlOut& page);

}  // namespace vyrn::handlers
