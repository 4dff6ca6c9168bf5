#include <gtest/gtest.h>

#include "handlers/profile_pages.hpp"
#include "handlers/request_handler.hpp"
#include "unit/handlers/closed_services.hpp"

namespace vyrn::handlers {
namespace {

std::size_t count(const std::string& text, std::string_view fragment) {
    std::size_t n = 0;
    for (auto at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1)) ++n;
    return n;
}

records::EventRulesJson rule(std::string id, std::string comment, bool enabled, bool activated) {
    records::EventRulesJson r;
    r.ID = std::move(id);
    r.Comment = std::move(comment);
    r.EventType = "cameraMotionEvent";
    r.ActionType = "showPopupAction";
    r.VyrnEnabled = enabled;
    r.VyrnActivated = activated;
    return r;
}

ProfilesPage pageOf(PageMode mode, std::vector<db::Profile> profiles) {
    ProfilesPage page;
    page.mode = mode;
    page.common.isAuthUser = true;
    page.profiles = std::move(profiles);
    return page;
}

db::Profile group(std::string name, std::vector<records::EventRulesJson> rules) {
    db::Profile p;
    p.ProfileId = std::move(name);
    p.Rules = std::move(rules);
    return p;
}

std::string render(const ProfilesPage& page) {
    http::HttpResponse response;
    TemplateRegistry templates;
    renderProfilesPage(response, templates, page);
    EXPECT_EQ(response.status, 200);
    return response.body;
}

// Rule comments and IDs come from the VMS and group names from stored forms: markup in any of
// them shows as text and cannot leave its attribute, URL or script string.
TEST(ProfilesPage, HostileValuesStayInert) {
    const std::string hostile = "<script>alert(1)</script>\"'&";
    const std::string hostileId = "');alert(1);//\"";
    for (PageMode mode : {PageMode::List, PageMode::New, PageMode::Edit}) {
        SCOPED_TRACE(static_cast<int>(mode));
        std::string html = render(pageOf(mode, {group(hostile, {rule(hostileId, hostile, true, true)})}));
        EXPECT_EQ(html.find("<script>alert"), std::string::npos);
        EXPECT_EQ(html.find("');alert"), std::string::npos);
        EXPECT_EQ(html.find("\"'&"), std::string::npos);
        EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt;&quot;&#39;&amp;"), std::string::npos);
        EXPECT_NE(html.find("CopyToClipboard('\\x27);alert(1);//\\x22')"), std::string::npos);
        EXPECT_NE(html.find("value=\"&#39;);alert(1);//&quot;\""), std::string::npos);
    }
    std::string list = render(pageOf(PageMode::List, {group("A&b=c d", {})}));
    EXPECT_NE(list.find("href=\"/profiles.html?edit&name=A%26b%3Dc+d\""), std::string::npos);
    EXPECT_NE(list.find("href=\"/api/v1/?eventrules&create&id=A%26b%3Dc+d\""), std::string::npos);
    EXPECT_NE(list.find("href=\"/api/v1/?eventrules&enable&id=A%26b%3Dc+d\""), std::string::npos);

    ProfilesPage filtered = pageOf(PageMode::List, {});
    filtered.filter = "\"><script>";
    EXPECT_NE(render(filtered).find("placeholder=\"&quot;&gt;&lt;script&gt;\""), std::string::npos);
}

TEST(ProfilesPage, ListShowsEachGroupReadOnly) {
    std::string html =
        render(pageOf(PageMode::List, {group("Day", {rule("aa", "Door", true, true), rule("bb", "Siren", false, true)}),
                                       group("Night", {rule("aa", "Door", false, true)})}));
    EXPECT_NE(html.find("Filter &amp; Actions"), std::string::npos);
    EXPECT_NE(html.find("href=\"/profiles.html?new\""), std::string::npos);
    EXPECT_NE(html.find("id=\"filter_form\""), std::string::npos);
    EXPECT_NE(html.find("id=\"profile_form\""), std::string::npos);
    EXPECT_EQ(count(html, "class=\"accordion-item\""), 2u);
    EXPECT_LT(html.find("/profiles.html?edit&name=Day"), html.find("/profiles.html?edit&name=Night"));
    EXPECT_EQ(count(html, "name=\"rule_enable\""), 3u);
    EXPECT_EQ(count(html, " checked "), 1u) << "only Day's Door is on";
    EXPECT_EQ(count(html, "disabled>"), 3u) << "every switch is disabled";
    EXPECT_EQ(html.find("rule_include"), std::string::npos);
    EXPECT_EQ(html.find(">Include<"), std::string::npos);
    EXPECT_EQ(html.find("type=\"submit\" class=\"btn btn-primary\""), std::string::npos) << "no Save";
    EXPECT_EQ(html.find("profile_name"), std::string::npos);
}

TEST(ProfilesPage, FormsCarryTheNameTheRuleColumnsAndTheirButtons) {
    std::vector<records::EventRulesJson> rules = {rule("aa", "Door", true, true), rule("bb", "Siren", true, false),
                                                  rule("cc", "Light", false, false)};
    struct Case {
        PageMode mode;
        const char* oldName;
        bool deleteButton;
    };
    for (const Case& c : {Case{PageMode::New, "", false}, Case{PageMode::Edit, "Night", true}}) {
        SCOPED_TRACE(c.oldName);
        std::string html = render(pageOf(c.mode, {group("Night", rules)}));
        EXPECT_NE(html.find("Rule Group Configuration"), std::string::npos);
        EXPECT_NE(html.find("name=\"profile_name\" value=\"Night\""), std::string::npos);
        EXPECT_NE(html.find("name=\"profile_name_old\" value=\"" + std::string(c.oldName) + "\""), std::string::npos);
        EXPECT_EQ(count(html, "name=\"rule_enable\""), 3u);
        EXPECT_EQ(count(html, "name=\"rule_include\""), 3u);
        EXPECT_EQ(count(html, " checked "), 2u) << "State of Door and Siren";
        EXPECT_EQ(count(html, " checked>"), 1u) << "Include of Door";
        EXPECT_EQ(html.find("disabled>"), std::string::npos);
        EXPECT_EQ(html.find("Filter &amp; Actions"), std::string::npos);
        EXPECT_EQ(html.find("name=\"delete\" value=\"Delete\" formmethod=\"get\"") != std::string::npos,
                  c.deleteButton);
        EXPECT_EQ(html.find("Are you sure you want to delete this rule group?") != std::string::npos, c.deleteButton);
        EXPECT_NE(html.find(">Include<"), std::string::npos);
        EXPECT_NE(html.find("href=\"profiles.html\""), std::string::npos) << "Cancel";
    }
}

TEST(ProfilesPage, VisitorsWithoutLoginSeeOnlyThePrompt) {
    ProfilesPage page = pageOf(PageMode::List, {group("Night", {rule("aa", "Door", true, true)})});
    page.common.isAuthUser = false;
    page.common.errorMessage = "Rule group name cannot contain spaces";
    std::string html = render(page);
    EXPECT_NE(html.find("Please Login"), std::string::npos);
    EXPECT_NE(html.find("href=\"./login.html\""), std::string::npos);
    EXPECT_EQ(html.find("Night"), std::string::npos);
    EXPECT_EQ(html.find("filter_form"), std::string::npos);
    EXPECT_EQ(html.find("cannot contain spaces"), std::string::npos);

    page.common.isAuthUser = true;
    html = render(page);
    EXPECT_NE(html.find("Error:</strong> Rule group name cannot contain spaces"), std::string::npos);
}

// The answers that come before any store or VMS is read, through the route table (a visitor's
// delete link is refused there).
TEST(ProfilesPage, EditAndDeleteRequestsWithoutAUsableName) {
    struct Case {
        const char* target;
        bool isAuthUser;
        int status;
        const char* location;
        const char* body;
    };
    const Case cases[] = {
        {"/profiles.html?edit&name=%zz", true, 400, "", "Invalid request URI"},
        {"/profiles.html?edit&name=", true, 302, "/profiles.html", ""},
        {"/profiles.html?edit", false, 302, "/profiles.html", ""},
        {"/profiles.html?profile_name=&delete=Delete", true, 400, "/profiles.html", ""},
        {"/profiles.html?delete=Delete", true, 400, "/profiles.html", ""},
        {"/profiles.html?profile_name=Night&delete=Delete", false, 302, "/profiles.html", ""},
    };
    for (const auto& c : cases) {
        http::HttpRequest request;
        request.method = "GET";
        request.target = c.target;
        http::HttpResponse response;
        ClosedServices services;
        RequestContext ctx(services.services(), {});
        ctx.isAuthUser = c.isAuthUser;
        answerRoute(response, request, ctx);
        EXPECT_EQ(response.status, c.status) << c.target;
        EXPECT_EQ(response.header("Location"), c.location) << c.target;
        EXPECT_EQ(response.body, c.body) << c.target;
    }
}

}  // namespace
}  // namespace vyrn::handlers
