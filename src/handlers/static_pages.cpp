/*
 * Answers requests that need no data beyond the request context, either by rendering a template
 * inside the layout or by copying an embedded file into the body. Both handlers turn the request
 * target into a name under "templates", so a target has to begin with a slash. The file handler
 * also derives the content type from the target's ending.
 */
#include "handlers/static_pages.hpp"

#include "assets/embedded_files.hpp"
#include "handlers/render.hpp"

namespace vyrn::handlers {

std::string contentTypeFor(std::string_view target) {
    auto dot = target.rfind('.');
    // The dot stays in the extension because the table's keys carry it: "/app.min.js" gives ".js".
    std::string_view extension = dot == std::string_view::npos ? target : target.substr(dot);
    struct Type {
        std::string_view extension;
        std::string_view type;
    };
    static constexpr Type types[] = {
        {".css", "text/css; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".png", "image/png"},
        {".svg", "image/svg+xml"},
        {".ico", "image/vnd.microsoft.icon"},
        {".woff", "font/woff"},
        {".woff2", "font/woff2"},
        {".html", "text/html; charset=utf-8"},
    };
    for (const auto& t : types) {
        // The whole extension must match, case included, so ".woff2" is not taken for ".woff" and
        // ".CSS" finds no type.
        if (t.extension == extension) return std::string(t.type);
    }
    return {};
}

void handleStaticHTMLGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx) {
    // "/" becomes "templates/index.html" and "/about.html" becomes "templates/about.html".
    std::string target = request.target == "/" ? "/index.html" : request.target;
    HtmlOut page;
    page.Status = ctx.status;
    page.IsAuthUser = ctx.isAuthUser;
    renderPage(response, {"templates/layout.html", "templates" + target}, page);
}

void handleStaticFileGet(http::HttpResponse& response, const http::HttpRequest& request) {
    // Answers 200 whatever is found: an unknown file is an empty body with an empty type.
    response.status = 200;
    response.setHeader("Content-Type", contentTypeFor(request.target));
    if (auto file = assets::embeddedFile("templates" + request.target)) response.body = std::string(*file);
}

}  // namespace vyrn::handlers
