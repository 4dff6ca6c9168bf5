// What the list-and-form page families share: the page model a handler starts from, and the
// list, new and edit modes of their templates.
#pragma once

#include <string>
#include <string_view>

#include "handlers/html_out.hpp"
#include "handlers/request_context.hpp"
#include "http/http.hpp"

namespace ctemplate {
class TemplateDictionary;
}

namespace vyrn::handlers {

// The model of a page in the given mode ("Content"), with the request's settings snapshot and
// login state.
HtmlOut pageFor(const RequestContext& ctx, std::string content);

// An edit address whose query cannot be decoded: 400 "Invalid request URI".
void answerInvalidRequestUri(http::HttpResponse& response);

enum class PageMode { List, New, Edit };

// The mode of a page by its Content: the new form's, the edit form's, else the list.
PageMode pageModeOf(std::string_view content, std::string_view newContent, std::string_view editContent);

// Shows LIST_MODE, or FORM_MODE with NEW_MODE or EDIT_MODE. ctemplate finds a section shown on a
// parent dictionary but expands it with the parent's values, not those of the row it sits in, so
// every level that uses a mode section inside a row gets the sections itself.
void showPageMode(ctemplate::TemplateDictionary& dict, PageMode mode);

}  // namespace vyrn::handlers
