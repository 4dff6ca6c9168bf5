// What the page handlers share: the common part of a page's model, the plain refusals of a bad
// address or form, and the answer of a form that shows its page again.
#pragma once

#include <optional>

#include "handlers/form.hpp"
#include "handlers/render.hpp"
#include "handlers/request_context.hpp"
#include "http/http.hpp"

namespace vyrn::handlers {

// The request's login state and the program's version; no messages yet.
PageCommon commonFor(const RequestContext& ctx);

// An edit address whose query cannot be decoded: 400 "Invalid request URI".
void answerInvalidRequestUri(http::HttpResponse& response);

// A posted body that cannot be read: 400 with an empty body.
void answerBadForm(http::HttpResponse& response);

// The fields a page form posted; none when the body cannot be read, which is answered with
// answerBadForm.
std::optional<FormPairs> readPostedForm(http::HttpResponse& response, const http::HttpRequest& request);

// A form that has stored what it posted answers with its page as a GET of the same address shows
// it now: the settings read again and the session checked again (a new VMS account may have
// changed who is logged in), on a response started afresh, so the check sets any cookie once.
void answerWithPage(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx, Handler page);

}  // namespace vyrn::handlers
