/*
 * Answers requests that need no stored data, choosing the content by the request target alone.
 * Both GET handlers put "templates" before the target: one renders the result as a page template,
 * the other looks it up among the embedded files and labels it through contentTypeFor. The POST
 * handler changes nothing and only logs the headers that pass the secret filter.
 */
#include "handlers/static_pages.hpp"

#include <algorithm>
#include <vector>

#include "assets/embedded_files.hpp"
#include "handlers/page_answers.hpp"
#include "handlers/render.hpp"
#include "platform/log.hpp"
#include "platform/text.hpp"

namespace vyrn::handlers {

namespace {

// Headers that carry credentials; the debug record leaves them out.
bool isSecretHeader(std::string_view name) {
    return platform::equalsIgnoreCase(name, "Cookie") || platform::equalsIgnoreCase(name, "Authorization") ||
           platform::equalsIgnoreCase(name, "Proxy-Authorization");
}

// The request's headers as the debug record shows them, the secret ones left out.
std::string headersForLog(const http::HttpRequest& request) {
    // Pointers into the request avoid copying headers just to sort them; they are used only within
    // this call.
    std::vector<const http::HttpHeader*> headers;
    for (const auto& h : request.headers) {
        if (!isSecretHeader(h.name)) headers.push_back(&h);
    }
    // Compares bytes, so upper case sorts before lower case, and headers with the same name may
    // come out in either order.
    std::sort(headers.begin(), headers.end(), [](auto* a, auto* b) { return a->name < b->name; });
    // Two headers give "map[Accept:[text/html] Host:[localhost]]", and none give "map[]".
    std::string text = "map[";
    for (std::size_t i = 0; i < headers.size(); ++i) {
        if (i > 0) text += ' ';
        text += headers[i]->name + ":[" + headers[i]->value + "]";
    }
    return text + "]";
}

}  // namespace

std::string contentTypeFor(std::string_view target) {
    auto dot = target.rfind('.');
    // The dot stays in the extension, so "/js/app.min.js" yields ".js" and matches the table. A
    // target without a dot matches no entry, as they all begin with one. The comparison is
    // case-sensitive.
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
        if (t.extension == extension) return std::string(t.type);
    }
    return {};
}

void handleStaticHTMLGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx) {
    // "/" becomes "templates/index.html". The name is kept in a local so that it lives until the
    // page is rendered.
    const std::string file = "templates" + std::string(request.target == "/" ? "/index.html" : request.target);
    renderPage(response, ctx.templates(), PageChrome{file}, commonFor(ctx));
}

void handleStaticFileGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext&) {
    // Answers 200 whatever is found: an unknown file is an empty body with an empty type.
    response.status = 200;
    response.setHeader("Content-Type", contentTypeFor(request.target));
    if (auto file = assets::embeddedFile("templates" + request.target)) response.body = std::string(*file);
}

void handleNothingPosted(http::HttpResponse& response, const http::HttpRequest& request, RequestContext&) {
    platform::logDebug("POST handler debug", {{"header", headersForLog(request)}});
    response.status = 200;
}

}  // namespace vyrn::handlers
