/*
 * Answers the GET requests for the rule-group pages. The router picks a handler from the query;
 * the list, new and edit handlers each fill a page model and hand it to renderProfilesPage, while
 * delete changes data and redirects. For the two forms the rules are first synchronised with the
 * VMS, and when that gives no fresh list the page still appears, with a message saying so.
 */
#include "handlers/profile_pages.hpp"

#include "automation/rule_groups.hpp"
#include "automation/rule_sync.hpp"
#include "db/rule_groups.hpp"
#include "db/rule_table.hpp"
#include "handlers/form.hpp"
#include "handlers/login.hpp"
#include "handlers/page_modes.hpp"
#include "handlers/profile_model.hpp"
#include "nx/local_server.hpp"

namespace vyrn::handlers {

namespace {

constexpr std::string_view kStaleRules =
    "The rule list could not be read from the VMS; the rules shown are those last read from it.";
constexpr std::string_view kStaleMembers = " Members of this group that are not shown are kept when it is saved.";

// The page's message with another sentence after it.
void addMessage(HtmlOut& page, std::string_view message) {
    // The separator is added only after existing text, so an error carried in the query and the
    // stale-rules notice read as two sentences, and a lone notice has no leading space.
    if (!page.ErrorMessage.empty()) page.ErrorMessage += " ";
    page.ErrorMessage += message;
}

}  // namespace

void handleProfilesGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx) {
    // The four cases cover the whole enum and each returns. A new ProfilesGet value needs its own
    // case, or the response would be left untouched.
    switch (selectProfilesGet(request.target)) {
        case ProfilesGet::New: return handleProfilesNewGet(response, request, ctx);
        case ProfilesGet::Edit: return handleProfilesEditGet(response, request, ctx);
        case ProfilesGet::List: return handleProfilesListGet(response, request, ctx);
        case ProfilesGet::Delete: return handleProfilesDeleteGet(response, request, ctx);
    }
}

// The stores and the VMS are read only for a visitor who is shown the data; the others get the
// login prompt.

void handleProfilesListGet(http::HttpResponse& response, const http::HttpRequest&, RequestContext& ctx) {
    HtmlOut page = pageFor(ctx, "Profiles");
    page.Filter = ctx.status.RuleFilter;
    if (ctx.isAuthUser) {
        page.Profiles = db::getProfiles();
        page.Build = nx::getLocalServerBuild(ctx.vms());
    }
    renderProfilesPage(response, page);
}

void handleProfilesNewGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx) {
    HtmlOut page = pageFor(ctx, "New Rule");
    // An unreadable query shows the form without a message.
    if (auto query = parseQuery(request.target)) page.ErrorMessage = firstValue(*query, "error");
    if (ctx.isAuthUser) {
        // The template repeats its form once per group, so a new form needs one group to carry the
        // rule rows. This one exists only in the page model and is not stored.
        db::Profile placeholder;
        placeholder.ProfileId = "New_Rule";
        placeholder.ProfileName = "New_Rule";
        placeholder.Enable = 1;
        automation::RuleListing listing = automation::synchronisedRules(ctx.vms());
        if (!listing.fresh) addMessage(page, kStaleRules);
        placeholder.Rules = std::move(listing.rules);
        page.Profiles.push_back(std::move(placeholder));
    }
    renderProfilesPage(response, page);
}

void handleProfilesEditGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx) {
    auto query = parseQuery(request.target);
    // The edit form can't be built without a group name, so an undecodable query is refused here,
    // unlike on the new form. A missing or empty name goes back to the list, before the VMS is
    // contacted.
    if (!query) return answerInvalidRequestUri(response);
    std::string name = firstValue(*query, "name");
    if (name.empty()) return redirect(response, "/profiles.html");

    HtmlOut page = pageFor(ctx, "Edit Rule");
    page.ErrorMessage = firstValue(*query, "error");
    if (ctx.isAuthUser) {
        db::Profile group;
        group.ProfileId = name;
        group.ProfileName = name;
        // Synchronised before the members are read, so they are joined with the VMS's rules as
        // they are now.
        automation::RuleListing listing = automation::synchronisedRules(ctx.vms());
        db::Profile stored = db::getProfile(name);
        // Flags come from the stored group and the remaining details from the listing. Rules
        // outside the group follow too, so they can be added to it on the form.
        group.Rules = mergeEditRules(stored.Rules, listing.rules);
        if (!listing.fresh) {
            addMessage(page, std::string(kStaleRules) + std::string(kStaleMembers));
            // Compared with the merged rows, so a member already on the form is not listed twice.
            auto unlisted = unlistedMemberRows(db::getProfileLinks(name), group.Rules,
                                               [](std::string_view id) { return db::getRule(id); });
            group.Rules.insert(group.Rules.end(), unlisted.begin(), unlisted.end());
            // The merge sorted its own rows, but the added ones were put at the end. They sort by
            // their ID, which serves as their comment.
            db::sortRulesByComment(group.Rules);
        }
        page.Profiles.push_back(std::move(group));
    }
    renderProfilesPage(response, page);
}

void handleProfilesDeleteGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx) {
    auto query = parseQuery(request.target);
    std::string name = query ? firstValue(*query, "profile_name") : std::string();
    // Login is checked before the name, so a visitor without one is sent to the list whatever the
    // query holds, and nothing is deleted.
    if (!ctx.isAuthUser) return redirect(response, "/profiles.html");
    // An undecodable query and a missing profile_name both arrive as an empty name. Stopping here
    // keeps deleteRuleGroup from being called with one.
    if (name.empty()) {
        response.status = 400;
        response.setHeader("Location", "/profiles.html");
        return;
    }
    // The deletion runs before the redirect is written, so the list the browser then requests is
    // read after it.
    automation::deleteRuleGroup(ctx.vms(), name);
    redirect(response, "/profiles.html");
}

}  // namespace vyrn::handlers
