// The read-only views of the VMS's devices and of the named lists: the server list
// ("/servers.html", open to every visitor), the camera passwords ("/passwords.html", with
// thumbnails at "/passwords.html?showThumbnails") and the lists page ("/lists.html").
#pragma once

#include <vector>

#include "db/lists.hpp"
#include "handlers/render.hpp"
#include "handlers/request_context.hpp"
#include "http/http.hpp"
#include "nx/devices.hpp"

namespace vyrn::handlers {

struct ServersPage {
    PageCommon common;
    std::vector<nx::ServersJson> servers;
};

struct PasswordsPage {
    PageCommon common;
    bool thumbnails = false;  // the camera rows show their thumbnails
    std::vector<nx::camerasJson> cameras;
};

struct ListsPage {
    PageCommon common;
    std::vector<db::ListItem> items;
};

// The VMS's servers, their IDs without braces; an empty table when the VMS does not answer.
void handleServersGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);

// For a logged-in administrator, every camera with its stored credentials, without or with their
// thumbnails. A visitor is asked to log in and the VMS is not asked. The page is never kept in the
// browser's cache.
void handlePasswordsGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);
void handlePasswordsWithThumbnailsGet(http::HttpResponse& response, const http::HttpRequest& request,
                                      RequestContext& ctx);

// Every entry of the named lists, for a logged-in administrator.
void handleListsGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);

// layout.html with servers.html, passwords.html or lists.html.
void renderServersPage(http::HttpResponse& response, TemplateRegistry& templates, const ServersPage& page);
void renderPasswordsPage(http::HttpResponse& response, TemplateRegistry& templates, const PasswordsPage& page);
void renderListsPage(http::HttpResponse& response, TemplateRegistry& templates, const ListsPage& page);

}  // namespace vyrn::handlers
