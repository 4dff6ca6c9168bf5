/*
 * Fills the page model for three read-only views and passes each to its renderer. The server list
 * is loaded for every visitor, whereas cameras and list entries are loaded only when
 * ctx.isAuthUser is set, so other visitors get a page whose list is empty.
 */
#include "handlers/device_pages.hpp"

#include "db/lists.hpp"
#include "db/sealing.hpp"
#include "handlers/page_modes.hpp"
#include "nx/devices.hpp"

namespace vyrn::handlers {

void handleServersGet(http::HttpResponse& response, const http::HttpRequest&, RequestContext& ctx) {
    HtmlOut page = pageFor(ctx, {});
    page.Servers = nx::refreshServers(ctx.vms());
    // The loop variable is a reference so that the cleaned ID lands in the page's own list, which
    // the renderer reads.
    for (auto& server : page.Servers) server.Id = db::sanitizeHardwareID(server.Id, true);
    renderServersPage(response, page);
}

void handlePasswordsGet(http::HttpResponse& response, const http::HttpRequest&, RequestContext& ctx,
                        const std::string& option) {
    HtmlOut page = pageFor(ctx, {});
    page.Request = option;
    if (ctx.isAuthUser) page.Cameras = nx::getCameraPasswordsJson(ctx.vms());
    renderPasswordsPage(response, page);
    // Stored camera credentials stay out of the browser's cache.
    response.setHeader("Cache-Control", "no-store");
}

void handleListsGet(http::HttpResponse& response, const http::HttpRequest&, RequestContext& ctx) {
    HtmlOut page = pageFor(ctx, {});
    if (ctx.isAuthUser) page.ListContent = db::getAllListItems();
    renderListsPage(response, page);
}

}  // namespace vyrn::handlers
