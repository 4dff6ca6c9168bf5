// The rule-group pages at "/profiles.html": the list, the new and edit forms, delete and save.
#pragma once

#include <mutex>

#include "db/system_status.hpp"
#include "handlers/html_out.hpp"
#include "platform/http.hpp"

namespace vyrn::handlers {

// Picks the page by the query's keys: "new" the new form, "edit" the edit form, no "delete" the
// list, else the delete handler (selectProfilesGet).
void handleProfilesGet(platform::HttpResponse& response, const platform::HttpRequest& request, bool isAuthUser,
                       const db::systemStatus& status);
void handleProfilesListGet(platform::HttpResponse& response, const platform::HttpRequest& request, bool isAuthUser,
                           const db::systemStatus& status);
void handleProfilesNewGet(platform::HttpResponse& response, const platform::HttpRequest& request, bool isAuthUser,
                          const db::systemStatus& status);
void handleProfilesEditGet(platform::HttpResponse& response, const platform::HttpRequest& request, bool isAuthUser,
                           const db::systemStatus& status);
void handleProfilesDeleteGet(platform::HttpResponse& response, const platform::HttpRequest& request, bool isAuthUser,
                             const db::systemStatus& status);

// Saves a form or the filter, then answers as the GET router does for the same request.
void handleProfilesPost(platform::HttpResponse& response, const platform::HttpRequest& request, bool isAuthUser,
                        const db::systemStatus& status);

// Held while a save or a delete writes, so that two of them at the same moment (a rename of one
// group while another request replaces or deletes it) do not interleave their statements.
std::mutex& profileWritesMutex();

// layout.html with profiles.html; page.Content picks the mode ("Profiles", "New Rule",
// "Edit Rule"), page.Profiles the groups and their rule rows.
void renderProfilesPage(platform::HttpResponse& response, const HtmlOut& page);

}  // namespace vyrn::handlers
