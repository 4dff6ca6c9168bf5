// The rule-group pages at "/profiles.html": the list, the new and edit forms, the preview, delete
// and save.
#pragma once

#include <string>
#include <vector>

#include "automation/rule_group_state.hpp"
#include "db/rule_groups.hpp"
#include "handlers/page_modes.hpp"
#include "handlers/profile_model.hpp"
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
    // Each group's state in the VMS, by position; the edit form's only for a stored group, the
    // new form's none.
    std::vector<GroupStateText> states;
};

// What the preview of applying a group shows.
struct ProfilePreviewPage {
    PageCommon common;
    std::string name;
    bool shown = false;  // the comparison was made: the group is stored and the VMS's rules were read
    automation::GroupComparison comparison;
    std::vector<std::string> missingComments;  // by position in comparison.missing: as last stored, else the ID
};

// The list, or the new or edit form, by the query (selectProfilesGet); a visitor gets the login
// prompt, and nothing is read for them.
void handleProfilesGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);
// "preview&name=G": what applying G would change, from the VMS's rules read afresh; nothing is
// written. An unknown group is 404.
void handleProfilesPreviewGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);
// The delete link ("delete" in the query): deletes the group the query's "profile_name" names.
void handleProfilesDeleteGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);
// Saves a form or the filter, then answers with the page of the same address; "check_rules"
// synchronises the rule table instead and returns to the list.
void handleProfilesPost(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);

// layout.html with profiles.html in the page's mode.
void renderProfilesPage(http::HttpResponse& response, TemplateRegistry& templates, const ProfilesPage& page);
// layout.html with profile-preview.html.
void renderProfilePreviewPage(http::HttpResponse& response, TemplateRegistry& templates,
                              const ProfilePreviewPage& page);

}  // namespace vyrn::handlers
