// The rule-group pages at "/profiles.html": the list, the new and edit forms, delete and save.
#pragma once

#include <string>
#include <vector>

#include "db/rule_groups.hpp"
#include "handlers/page_modes.hpp"
#include "handlers/render.hpp"
#include "handlers/request_context.hpp"
#include "http/http.hpp"

namespace vyrn::handlers {

// What the rule-group page shows.
struct ProfilesPage {
    PageCommon common;
    PageMode mode = PageMode::List;
    std::string filter;                 // the list's rule filter (the setting rulePrefix)
    std::vector<db::Profile> profiles;  // the list's groups, or the form's one group with its rule rows
};

// The list, or the new or edit form, by the query (selectProfilesGet); a visitor gets the login
// prompt, and nothing is read for them.
void handleProfilesGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);
// The delete link ("delete" in the query): deletes the group the query's "profile_name" names.
void handleProfilesDeleteGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);
// Saves a form or the filter, then answers with the page of the same address.
void handleProfilesPost(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);

// layout.html with profiles.html in the page's mode.
void renderProfilesPage(http::HttpResponse& response, TemplateRegistry& templates, const ProfilesPage& page);

}  // namespace vyrn::handlers
