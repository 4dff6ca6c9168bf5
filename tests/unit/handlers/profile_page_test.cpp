/*
 * Renders the rule group pages, the preview page and a few routed requests in memory, and checks
 * the resulting HTML, status and headers by searching for exact fragments. Small builders make
 * rules, groups and page structs; the render helpers turn a page struct into its body, which the
 * tests then search or count. The tests cover escaping, what the list, new and edit modes each
 * show, group states, the preview's changes and what a visitor without a login gets. Since
 * fragments are matched literally, a change of attribute order or spacing in a template can fail a
 * test although the page looks the same.
 */
#include <gtest/gtest.h>

#include "handlers/profile_pages.hpp"
#include "handlers/request_handler.hpp"
#include "unit/handlers/closed_services.hpp"

namespace vyrn::handlers {
namespace {

// Steps on by one character after a hit, not by the fragment's length, so overlapping hits count
// too: "aa" in "aaa" gives 2. The fragments used here cannot overlap themselves, so for them it is
// the plain number of occurrences.
std::size_t count(const std::string& text, std::string_view fragment) {
    std::size_t n = 0;
    for (auto at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1)) ++n;
    return n;
}

// The two flags feed different controls: `enabled` sets the State switch and `activated` the
// Include box, as the form test below shows by its counts. The event and action types are fixed
// because no test here looks at them.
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

// The page is logged in by default, so a test for a visitor has to clear `isAuthUser` itself.
// Filter and states keep their defaults; a list with groups but no states must therefore render as
// well.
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

// The page's body as the renderer writes it with templates of its own.
template <class Page>
std::string rendered(void (*renderer)(http::HttpResponse&, TemplateRegistry&, const Page&), const Page& page) {
    // Response and registry are new on each call, so nothing carries over from one rendering to
    // the next. The status check is non-fatal: on a wrong status the body is still returned and
    // the caller's own checks run too.
    http::HttpResponse response;
    TemplateRegistry templates;
    renderer(response, templates, page);
    EXPECT_EQ(response.status, 200);
    return response.body;
}
std::string render(const ProfilesPage& page) { return rendered(renderProfilesPage, page); }

// Rule comments and IDs come from the VMS and group names from stored forms: markup in any of
// them shows as text and cannot leave its attribute, URL or script string.
TEST(ProfilesPage, HostileValuesStayInert) {
    const std::string hostile = "<script>alert(1)</script>\"'&";
    // Shaped to close a single-quoted script argument and call a function of its own, with a
    // double quote at the end to break out of an HTML attribute.
    const std::string hostileId = "');alert(1);//\"";
    for (PageMode mode : {PageMode::List, PageMode::New, PageMode::Edit}) {
        SCOPED_TRACE(static_cast<int>(mode));
        std::string html = render(pageOf(mode, {group(hostile, {rule(hostileId, hostile, true, true)})}));
        // The first three checks look for the raw forms. The next three look for the same texts
        // escaped for their place: as HTML text, as a script string, where the quote becomes \x27,
        // and as an attribute value, where it becomes &#39;. The second group shows that the
        // values were really written and not just dropped.
        EXPECT_EQ(html.find("<script>alert"), std::string::npos);
        EXPECT_EQ(html.find("');alert"), std::string::npos);
        EXPECT_EQ(html.find("\"'&"), std::string::npos);
        EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt;&quot;&#39;&amp;"), std::string::npos);
        EXPECT_NE(html.find("CopyToClipboard('\\x27);alert(1);//\\x22')"), std::string::npos);
        EXPECT_NE(html.find("value=\"&#39;);alert(1);//&quot;\""), std::string::npos);
    }
    // In a link the name has to be URL-encoded, not only HTML-escaped: a bare & would end the name
    // parameter after "A". So "A&b=c d" becomes A%26b%3Dc+d in the edit, create and enable links
    // alike.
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
    // Groups keep the order of the vector. A missing first link would give npos, the largest
    // value, and fail the comparison.
    EXPECT_LT(html.find("/profiles.html?edit&name=Day"), html.find("/profiles.html?edit&name=Night"));
    EXPECT_EQ(count(html, "name=\"rule_enable\""), 3u);
    // All three rules are activated but one is enabled, so a count of 1 proves that the list's
    // switch follows the enabled flag and not the activated one.
    EXPECT_EQ(count(html, " checked "), 1u) << "only Day's Door is on";
    EXPECT_EQ(count(html, "disabled>"), 3u) << "every switch is disabled";
    EXPECT_EQ(html.find("rule_include"), std::string::npos);
    EXPECT_EQ(html.find(">Include<"), std::string::npos);
    EXPECT_EQ(html.find("type=\"submit\" class=\"btn btn-primary\""), std::string::npos) << "no Save";
    EXPECT_EQ(html.find("profile_name"), std::string::npos);
}

TEST(ProfilesPage, FormsCarryTheNameTheRuleColumnsAndTheirButtons) {
    // The flags are picked so that the counts differ: three rules, two enabled, one activated.
    // Swapping the two columns would therefore show up in the counts.
    std::vector<records::EventRulesJson> rules = {rule("aa", "Door", true, true), rule("bb", "Siren", true, false),
                                                  rule("cc", "Light", false, false)};
    struct Case {
        PageMode mode;
        const char* oldName;
        bool deleteButton;
    };
    // Both modes get the same group, "Night". The new form fills in the name but leaves the old
    // name empty, while the edit form carries it in both fields, so a rename can be told from the
    // posted form.
    for (const Case& c : {Case{PageMode::New, "", false}, Case{PageMode::Edit, "Night", true}}) {
        SCOPED_TRACE(c.oldName);
        std::string html = render(pageOf(c.mode, {group("Night", rules)}));
        EXPECT_NE(html.find("Rule Group Configuration"), std::string::npos);
        EXPECT_NE(html.find("name=\"profile_name\" value=\"Night\""), std::string::npos);
        EXPECT_NE(html.find("name=\"profile_name_old\" value=\"" + std::string(c.oldName) + "\""), std::string::npos);
        EXPECT_EQ(count(html, "name=\"rule_enable\""), 3u);
        EXPECT_EQ(count(html, "name=\"rule_include\""), 3u);
        // The character after "checked" tells the two inputs apart: a space follows it in the
        // State switch, while the Include box closes its tag there. Reordering the attributes in
        // the template would break both counts.
        EXPECT_EQ(count(html, " checked "), 2u) << "State of Door and Siren";
        EXPECT_EQ(count(html, " checked>"), 1u) << "Include of Door";
        EXPECT_EQ(html.find("disabled>"), std::string::npos);
        EXPECT_EQ(html.find("Filter &amp; Actions"), std::string::npos);
        // Comparing the found-or-not result with the flag lets one line demand the button in the
        // edit form and its absence in the new one.
        EXPECT_EQ(html.find("name=\"delete\" value=\"Delete\" formmethod=\"get\"") != std::string::npos,
                  c.deleteButton);
        EXPECT_EQ(html.find("Are you sure you want to delete this rule group?") != std::string::npos, c.deleteButton);
        EXPECT_NE(html.find(">Include<"), std::string::npos);
        EXPECT_NE(html.find("href=\"profiles.html\""), std::string::npos) << "Cancel";
    }
}

// Each group's state beside its name in the list, above the rules in the edit form; none in the
// new form. Its texts may come from the VMS's rule comments nowhere, but are escaped all the same.
TEST(ProfilesPage, StatesAreShownBesideEachGroup) {
    ProfilesPage list = pageOf(PageMode::List, {group("Day", {}), group("Night", {})});
    // States are matched to groups by position: the first belongs to Day, the second to Night. The
    // second has no detail text, which leaves its badge to stand alone.
    list.states = {{"Differs", "warning", "1 of 3 rules differ", "as of 14:03:12"},
                   {"In effect", "success", "", "as of 14:03:12"}};
    std::string html = render(list);
    EXPECT_NE(html.find("<span class=\"badge text-bg-warning\">Differs</span> 1 of 3 rules differ "
                        "<span class=\"text-body-secondary\">as of 14:03:12</span>"),
              std::string::npos);
    EXPECT_NE(html.find("<span class=\"badge text-bg-success\">In effect</span>"), std::string::npos);
    // Each beside its group's name, before the group's buttons.
    EXPECT_LT(html.find(">Differs<"), html.find("/profiles.html?edit&name=Day"));
    // Together with the next line this places Night's state after Day's edit link and before
    // Night's own. If the badge were missing, npos would pass here but fail there.
    EXPECT_GT(html.find(">In effect<"), html.find("/profiles.html?edit&name=Day"));
    EXPECT_LT(html.find(">In effect<"), html.find("/profiles.html?edit&name=Night"));
    EXPECT_NE(html.find("name=\"check_rules\""), std::string::npos);
    EXPECT_NE(html.find("Check now</button>"), std::string::npos);
    EXPECT_NE(html.find("href=\"/profiles.html?preview&name=Night\""), std::string::npos);
    EXPECT_LT(html.find("href=\"/profiles.html?preview&name=Night\""),
              html.find("href=\"/api/v1/?eventrules&enable&id=Night\""))
        << "Preview comes beside Apply";

    ProfilesPage edit = pageOf(PageMode::Edit, {group("Night", {rule("aa", "Door", true, true)})});
    edit.states = {{"Unknown", "secondary", "", "read failed at <09:00:00>"}};
    html = render(edit);
    EXPECT_NE(html.find("State in the VMS: <span class=\"badge text-bg-secondary\">Unknown</span>"), std::string::npos);
    EXPECT_NE(html.find("read failed at &lt;09:00:00&gt;"), std::string::npos);
    EXPECT_EQ(html.find("check_rules"), std::string::npos) << "Check now is the list's";

    html = render(pageOf(PageMode::New, {group("New_Rule", {rule("aa", "Door", true, false)})}));
    EXPECT_EQ(html.find("State in the VMS"), std::string::npos);
}

std::string renderPreview(const ProfilePreviewPage& page) { return rendered(renderProfilePreviewPage, page); }

// The changes with both states, the count of the rules already right, the rules gone from the
// VMS, and "Apply now"; the VMS's comments and the group's name as text.
TEST(ProfilePreviewPage, ListsTheChangesAndApplies) {
    const std::string hostile = "<script>alert(1)</script>\"'&";
    ProfilePreviewPage page;
    page.common.isAuthUser = true;
    page.name = "A&b " + hostile;
    page.shown = true;
    // Door goes from enabled to disabled and Siren the other way round, so the row checks below
    // cover both directions.
    page.comparison.changes = {{"aa", "Door " + hostile, true, false}, {"bb", "Siren", false, true}};
    page.comparison.unchanged = 5;
    page.comparison.missing = {"cc"};
    page.missingComments = {"Gone " + hostile};
    std::string html = renderPreview(page);
    EXPECT_EQ(html.find("<script>alert"), std::string::npos);
    EXPECT_NE(html.find("Door &lt;script&gt;alert(1)&lt;/script&gt;&quot;&#39;&amp;"), std::string::npos);
    EXPECT_NE(html.find("Gone &lt;script&gt;"), std::string::npos);
    EXPECT_NE(html.find("changes <strong>2</strong> rules"), std::string::npos);
    EXPECT_NE(html.find("<strong>5</strong> are already in their state"), std::string::npos);
    EXPECT_EQ(count(html, "<tr data-rule-id="), 2u);
    const auto door = html.find("<tr data-rule-id=\"aa\">");
    const auto siren = html.find("<tr data-rule-id=\"bb\">");
    // Fatal, because the two offsets are used as starting points for the searches that follow.
    ASSERT_NE(door, std::string::npos);
    ASSERT_NE(siren, std::string::npos);
    // Searching from the row's start skips whatever stands before it, so the first hits are the
    // row's own cells. The current state comes first: Door reads Enabled then Disabled, Siren the
    // reverse.
    EXPECT_LT(html.find(">Enabled<", door), html.find(">Disabled<", door));
    EXPECT_LT(html.find(">Disabled<", siren), html.find(">Enabled<", siren));
    EXPECT_NE(html.find("<strong>1</strong> rules of the group are no longer in the VMS"), std::string::npos);
    EXPECT_NE(html.find("href=\"/api/v1/?eventrules&enable&id=A%26b+%3Cscript%3E"), std::string::npos);
    EXPECT_NE(html.find("Apply now</a>"), std::string::npos);

    // Resetting the comparison drops the changes and the missing IDs, but the comments of the
    // missing rules live in the page itself and have to be cleared separately.
    page.comparison = {};
    page.comparison.unchanged = 2;
    page.missingComments.clear();
    html = renderPreview(page);
    EXPECT_NE(html.find("No rule would change"), std::string::npos);
    EXPECT_EQ(html.find("no longer in the VMS"), std::string::npos);

    // Not shown (the VMS could not be read, or there is no such group): no list and no Apply now.
    page.shown = false;
    // The comparison still holds two unchanged rules from the step before, so the absence of "No
    // rule would change" shows that `shown` decides and not the contents.
    page.common.errorMessage = "The rule list could not be read from the VMS";
    html = renderPreview(page);
    EXPECT_NE(html.find("Error:</strong> The rule list could not be read from the VMS"), std::string::npos);
    EXPECT_EQ(html.find("Apply now"), std::string::npos);
    EXPECT_EQ(html.find("No rule would change"), std::string::npos);

    page.common.isAuthUser = false;
    html = renderPreview(page);
    EXPECT_NE(html.find("Please Login</a> to preview rule groups"), std::string::npos);
    EXPECT_EQ(html.find("Preview of"), std::string::npos);
}

TEST(ProfilesPage, VisitorsWithoutLoginSeeOnlyThePrompt) {
    // The group and the error message are filled in although nobody is logged in: the renderer
    // itself has to hold them back. Logging in on the same page struct then brings the message
    // out, which proves it was there all along.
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
    // %zz is not a valid percent escape, so the target is refused with a text and no Location. An
    // empty name is decoded without trouble: editing it redirects to the list, while deleting it,
    // or leaving the name out, answers 400 and still names the list in Location.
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
        // Services and context are built anew for each request, so no case sees what an earlier
        // one left behind. The login state is set directly on the context.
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
