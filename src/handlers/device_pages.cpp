#include "handlers/device_pages.hpp"

#include "db/lists.hpp"
#include "db/sealing.hpp"
#include "handlers/page_answers.hpp"
#include "nx/devices.hpp"

namespace vyrn::handlers {

namespace {

void answerPasswords(http::HttpResponse& response, RequestContext& ctx, bool thumbnails) {
    PasswordsPage page;
    page.common = commonFor(ctx);
    page.thumbnails = thumbnails;
    if (ctx.isAuthUser) page.cameras = nx::getCameraPasswordsJson(ctx.vms());
    renderPasswordsPage(response, ctx.templates(), page);
    // Stored camera credentials stay out of the browser's cache.
    response.setHeader("Cache-Control", "no-store");
}

}  // namespace

void handleServersGet(http::HttpResponse& response, const http::HttpRequest&, RequestContext& ctx) {
    ServersPage page;
    page.common = commonFor(ctx);
    page.servers = nx::refreshServers(ctx.vms());
    for (auto& server : page.servers) server.Id = db::sanitizeHardwareID(server.Id, true);
    renderServersPage(response, ctx.templates(), page);
}

void handlePasswordsGet(http::HttpResponse& response, const http::HttpRequest&, RequestContext& ctx) {
    answerPasswords(response, ctx, false);
}

void handlePasswordsWithThumbnailsGet(http::HttpResponse& response, const http::HttpRequest&, RequestContext& ctx) {
    answerPasswords(response, ctx, true);
}

void handleListsGet(http::HttpResponse& response, const http::HttpRequest&, RequestContext& ctx) {
    ListsPage page;
    page.common = commonFor(ctx);
    if (ctx.isAuthUser) page.items = db::getAllListItems(ctx.database());
    renderListsPage(response, ctx.templates(), page);
}

}  // namespace vyrn::handlers
