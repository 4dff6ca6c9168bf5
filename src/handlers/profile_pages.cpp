#include "handlers/profile_pages.hpp"

#include <map>

#include "automation/automation.hpp"
#include "automation/rule_groups.hpp"
#include "automation/rule_sync.hpp"
#include "db/rule_groups.hpp"
#include "db/rule_table.hpp"
#include "handlers/form.hpp"
#include "handlers/login.hpp"
#include "handlers/page_answers.hpp"
#include "handlers/profile_model.hpp"

namespace vyrn::handlers {

namespace {

constexpr std::string_view kStaleRules =
    "The rule list could not be read from the VMS; the rules shown are those last read from it.";
constexpr std::string_view kStaleMembers = " Members of this group that are not shown are kept when it is saved.";

// The page's message with another sentence after it.
void addMessage(ProfilesPage& page, std::string_view message) {
    std::string& text = page.common.errorMessage;
    if (!text.empty()) text += " ";
    text += message;
}

// Each group's state from the stored rule table: its links against the rules among its members as
// read from the table (`groups`, getProfiles' or getProfile's), all links read at once; times of
// the day of `now` shown as such.
std::vector<GroupStateText> storedStates(db::Database& database, const std::vector<db::Profile>& groups,
                                         platform::Clock::WallTime now) {
    const db::RuleTableSync sync = db::getRuleTableSync(database);
    std::map<std::string, std::vector<db::RuleSet>, std::less<>> links;
    for (auto& link : db::getAllProfileLinks(database)) links[link.Name].push_back(std::move(link));
    std::vector<GroupStateText> states;
    states.reserve(groups.size());
    for (const auto& group : groups) {
        auto found = links.find(group.ProfileId);
        auto counts = automation::countGroup(found == links.end() ? std::vector<db::RuleSet>{} : found->second,
                                             automation::rulesNowOf(group.Rules));
        states.push_back(groupStateText(automation::groupState(counts, sync), now));
    }
    return states;
}

ProfilesPage pageFor(const RequestContext& ctx, PageMode mode) {
    ProfilesPage page;
    page.common = commonFor(ctx);
    page.mode = mode;
    return page;
}

// The stores and the VMS are read only for a visitor who is shown the data; the others get the
// login prompt.

void handleProfilesListGet(http::HttpResponse& response, const http::HttpRequest&, RequestContext& ctx) {
    ProfilesPage page = pageFor(ctx, PageMode::List);
    page.filter = ctx.status.RuleFilter;
    // The states come from the stored rule table: the list never waits on the VMS.
    if (ctx.isAuthUser) {
        page.profiles = db::getProfiles(ctx.database());
        page.states = storedStates(ctx.database(), page.profiles, ctx.automation().clock().wallNow());
    }
    renderProfilesPage(response, ctx.templates(), page);
}

void handleProfilesNewGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx) {
    ProfilesPage page = pageFor(ctx, PageMode::New);
    // An unreadable query shows the form without a message.
    if (auto query = parseQuery(request.target)) page.common.errorMessage = firstValue(*query, "error");
    if (ctx.isAuthUser) {
        db::Profile placeholder;
        placeholder.ProfileId = "New_Rule";
        placeholder.ProfileName = "New_Rule";
        placeholder.Enable = 1;
        automation::RuleListing listing = automation::synchronisedRules(ctx.vms(), ctx.automation());
        if (!listing.fresh) addMessage(page, kStaleRules);
        placeholder.Rules = std::move(listing.rules);
        page.profiles.push_back(std::move(placeholder));
    }
    renderProfilesPage(response, ctx.templates(), page);
}

void handleProfilesEditGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx) {
    auto query = parseQuery(request.target);
    if (!query) return answerInvalidRequestUri(response);
    std::string name = firstValue(*query, "name");
    if (name.empty()) return redirect(response, "/profiles.html");

    ProfilesPage page = pageFor(ctx, PageMode::Edit);
    page.common.errorMessage = firstValue(*query, "error");
    if (ctx.isAuthUser) {
        db::Profile group;
        group.ProfileId = name;
        group.ProfileName = name;
        // Synchronised before the members are read, so they are joined with the VMS's rules as
        // they are now.
        automation::RuleListing listing = automation::synchronisedRules(ctx.vms(), ctx.automation());
        db::Profile stored = db::getProfile(ctx.database(), name);
        group.Rules = mergeEditRules(stored.Rules, listing.rules);
        if (!listing.fresh) {
            addMessage(page, std::string(kStaleRules) + std::string(kStaleMembers));
            auto unlisted = unlistedMemberRows(db::getProfileLinks(ctx.database(), name), group.Rules,
                                               [&ctx](std::string_view id) { return db::getRule(ctx.database(), id); });
            group.Rules.insert(group.Rules.end(), unlisted.begin(), unlisted.end());
            db::sortRulesByComment(group.Rules);
        }
        if (db::hasProfile(ctx.database(), name)) {
            // The stored members, whatever the rule filter hides of them.
            page.states = storedStates(ctx.database(), {stored}, ctx.automation().clock().wallNow());
        }
        page.profiles.push_back(std::move(group));
    }
    renderProfilesPage(response, ctx.templates(), page);
}

}  // namespace

void handleProfilesPreviewGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx) {
    auto query = parseQuery(request.target);
    if (!query) return answerInvalidRequestUri(response);
    ProfilePreviewPage page;
    page.common = commonFor(ctx);
    page.name = firstValue(*query, "name");
    bool unknown = false;
    if (ctx.isAuthUser) {
        if (!db::hasProfile(ctx.database(), page.name)) {
            unknown = true;
            page.common.errorMessage = "There is no rule group named \"" + page.name + "\".";
        } else if (auto preview = automation::previewRuleGroup(ctx.vms(), ctx.database(), page.name); !preview) {
            page.common.errorMessage =
                "The rule list could not be read from the VMS, so what applying the group would change is not "
                "known: " +
                preview.error().text();
        } else {
            page.shown = true;
            page.comparison = std::move(*preview);
            for (const auto& id : page.comparison.missing) {
                std::string comment = db::getRule(ctx.database(), id).Comment;
                page.missingComments.push_back(comment.empty() ? id : std::move(comment));
            }
        }
    }
    renderProfilePreviewPage(response, ctx.templates(), page);
    if (unknown && response.status == 200) response.status = 404;
}

void handleProfilesGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx) {
    switch (selectProfilesGet(request.target)) {
        case ProfilesGet::New: return handleProfilesNewGet(response, request, ctx);
        case ProfilesGet::Edit: return handleProfilesEditGet(response, request, ctx);
        // The preview and the delete link have routes of their own; a form posted to them is
        // answered with the list.
        case ProfilesGet::Preview:
        case ProfilesGet::List:
        case ProfilesGet::Delete: return handleProfilesListGet(response, request, ctx);
    }
}

void handleProfilesDeleteGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx) {
    auto query = parseQuery(request.target);
    std::string name = query ? firstValue(*query, "profile_name") : std::string();
    if (name.empty()) {
        response.status = 400;
        response.setHeader("Location", "/profiles.html");
        return;
    }
    automation::deleteRuleGroup(ctx.vms(), ctx.automation(), name);
    redirect(response, "/profiles.html");
}

}  // namespace vyrn::handlers
