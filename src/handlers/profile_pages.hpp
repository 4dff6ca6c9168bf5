// The rule-group pages at "/profiles.html": the list, the new and edit forms, delete and save.
#pragma once

#include "handlers/html_out.hpp"
#include "handlers/request_context.hpp"
#include "http/http.hpp"

namespace vyrn::handlers {

// Picks the page by the query's keys: "new" the new form, "edit" the edit form, no "delete" the
// list, else the delete handler (selectProfilesGet).
void handleProfilesGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);
void handleProfilesListGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);
void handleProfilesNewGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);
void handleProfilesEditGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);
void handleProfilesDeleteGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);

// Saves a form or the filter, then answers as the GET router does for the same request.
void handleProfilesPost(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);

// layout.html with profiles.html; page.Content picks the mode ("Profiles", "New Rule",
// "Edit Rule"), page.Profiles the groups and their rule rows.
void renderProfilesPage(http::HttpResponse& response, const HtmlOut& page);

}  // namespace vyrn::handlers
