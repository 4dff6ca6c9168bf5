#include "handlers/profile_pages.hpp"

#include "handlers/form.hpp"
#include "handlers/login.hpp"
#include "handlers/profile_model.hpp"
#include "nx/local_server.hpp"
#include "nx/rule_store.hpp"

namespace vyrn::handlers {

namespace {

HtmlOut pageFor(bool isAuthUser, const db::systemStatus& status, std::string content) {
    HtmlOut page;
    page.Content = std::move(content);
    page.Status = status;
    page.IsAuthUser = isAuthUser;
    return page;
}

std::string firstValue(const std::map<std::string, std::string>& query, const std::string& key) {
    auto it = query.find(key);
    return it == query.end() ? std::string() : it->second;
}

}  // namespace

void handleProfilesGet(platform::HttpResponse& response, const platform::HttpRequest& request, bool isAuthUser,
                       const db::systemStatus& status) {
    switch (selectProfilesGet(request.target)) {
        case ProfilesGet::New: return handleProfilesNewGet(response, request, isAuthUser, status);
        case ProfilesGet::Edit: return handleProfilesEditGet(response, request, isAuthUser, status);
        case ProfilesGet::List: return handleProfilesListGet(response, request, isAuthUser, status);
        case ProfilesGet::Delete: return handleProfilesDeleteGet(response, request, isAuthUser, status);
    }
}

// The stores and the VMS are read only for a visitor who is shown the data; the others get the
// login prompt.

void handleProfilesListGet(platform::HttpResponse& response, const platform::HttpRequest&, bool isAuthUser,
                           const db::systemStatus& status) {
    HtmlOut page = pageFor(isAuthUser, status, "Profiles");
    page.Filter = status.RuleFilter;
    if (isAuthUser) {
        page.Profiles = nx::getProfiles();
        page.Build = nx::getLocalServerBuild();
    }
    renderProfilesPage(response, page);
}

void handleProfilesNewGet(platform::HttpResponse& response, const platform::HttpRequest& request, bool isAuthUser,
                          const db::systemStatus& status) {
    HtmlOut page = pageFor(isAuthUser, status, "New Rule");
    // An unreadable query shows the form without a message.
    if (auto query = parseQuery(request.target)) page.ErrorMessage = firstValue(*query, "error");
    if (isAuthUser) {
        nx::Profile placeholder;
        placeholder.ProfileId = "New_Rule";
        placeholder.ProfileName = "New_Rule";
        placeholder.Enable = 1;
        placeholder.Rules = nx::getRules();
        page.Profiles.push_back(std::move(placeholder));
    }
    renderProfilesPage(response, page);
}

void handleProfilesEditGet(platform::HttpResponse& response, const platform::HttpRequest& request, bool isAuthUser,
                           const db::systemStatus& status) {
    auto query = parseQuery(request.target);
    if (!query) {
        response.status = 400;
        response.setHeader("Content-Type", "text/plain; charset=utf-8");
        response.body = "Invalid request URI";
        return;
    }
    std::string name = firstValue(*query, "name");
    if (name.empty()) return redirect(response, "/profiles.html");

    HtmlOut page = pageFor(isAuthUser, status, "Edit Rule");
    page.ErrorMessage = firstValue(*query, "error");
    if (isAuthUser) {
        nx::Profile stored = nx::getProfile(name);
        nx::Profile group;
        group.ProfileId = name;
        group.ProfileName = name;
        group.Rules = mergeEditRules(stored.Rules, nx::getRules());
        page.Profiles.push_back(std::move(group));
    }
    renderProfilesPage(response, page);
}

void handleProfilesDeleteGet(platform::HttpResponse& response, const platform::HttpRequest& request, bool isAuthUser,
                             const db::systemStatus&) {
    auto query = parseQuery(request.target);
    std::string name = query ? firstValue(*query, "profile_name") : std::string();
    if (!isAuthUser) return redirect(response, "/profiles.html");
    if (name.empty()) {
        response.status = 400;
        response.setHeader("Location", "/profiles.html");
        return;
    }
    {
        std::lock_guard lock(profileWritesMutex());
        nx::deleteProfile(name);
    }
    redirect(response, "/profiles.html");
}

}  // namespace vyrn::handlers
