/*
 * Builds the common part of a page's model and writes the short answers of form handlers: the two
 * refusals and the page shown again. When readPostedForm returns nothing it has already written
 * the answer, so the caller only has to return.
 */
#include "handlers/page_answers.hpp"

#include "db/system_status.hpp"
#include "handlers/auth.hpp"

namespace vyrn::handlers {

PageCommon commonFor(const RequestContext& ctx) {
    PageCommon common;
    common.isAuthUser = ctx.isAuthUser;
    common.version = ctx.status.VyrnVersion;
    return common;
}

void answerInvalidRequestUri(http::HttpResponse& response) {
    response.status = 400;
    response.setHeader("Content-Type", "text/plain; charset=utf-8");
    response.body = "Invalid request URI";
}

void answerBadForm(http::HttpResponse& response) {
    response.status = 400;
    response.body.clear();
}

std::optional<FormPairs> readPostedForm(http::HttpResponse& response, const http::HttpRequest& request) {
    auto fields = parseFormPairs(request.body);
    if (!fields) {
        answerBadForm(response);
        return std::nullopt;
    }
    return std::move(*fields);
}

void answerWithPage(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx, Handler page) {
    response = http::HttpResponse{};
    // The settings and the login state must be renewed before the page runs, because commonFor
    // copies both from ctx.
    ctx.startAfresh(db::getSystemDb(ctx.database()));
    ctx.isAuthUser = checkAuthentication(response, request, ctx);
    page(response, request, ctx);
}

}  // namespace vyrn::handlers
