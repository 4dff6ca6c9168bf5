/*
 * Small steps shared by the list-and-form pages: a handler builds its page model here, and the
 * view later derives the mode from that model's Content and switches on the matching template
 * sections.
 */
#include "handlers/page_modes.hpp"

#include <ctemplate/template.h>

namespace vyrn::handlers {

HtmlOut pageFor(const RequestContext& ctx, std::string content) {
    HtmlOut page;
    page.Content = std::move(content);
    page.Status = ctx.status;
    page.IsAuthUser = ctx.isAuthUser;
    return page;
}

void answerInvalidRequestUri(http::HttpResponse& response) {
    response.status = 400;
    response.setHeader("Content-Type", "text/plain; charset=utf-8");
    response.body = "Invalid request URI";
}

PageMode pageModeOf(std::string_view content, std::string_view newContent, std::string_view editContent) {
    // The match is exact and Edit is tested first. With "New Rule" and "Edit Rule" as the form
    // names, "Profiles" matches neither and falls through to List.
    if (content == editContent) return PageMode::Edit;
    if (content == newContent) return PageMode::New;
    return PageMode::List;
}

void showPageMode(ctemplate::TemplateDictionary& dict, PageMode mode) {
    if (mode == PageMode::List) {
        dict.ShowSection("LIST_MODE");
        return;
    }
    dict.ShowSection("FORM_MODE");
    dict.ShowSection(mode == PageMode::Edit ? "EDIT_MODE" : "NEW_MODE");
}

}  // namespace vyrn::handlers
