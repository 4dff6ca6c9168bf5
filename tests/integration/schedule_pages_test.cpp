// The schedule pages, the schedule status page and the "Apply Now" link: the request handler
// in-process, the simulator as the VMS, on the legacy and the modern rule API.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "automation/recent_actions.hpp"
#include "automation/rule_sync.hpp"
#include "automation/schedules.hpp"
#include "db/rule_groups.hpp"
#include "db/schedules.hpp"
#include "db/settings.hpp"
#include "db/timers.hpp"
#include "integration/handler_fixture.hpp"
#include "support/log_capture.hpp"

namespace vyrn::handlers {
namespace {

// Both IDs are written in lower case without braces, the form ruleWrites looks for in request
// targets and bodies.
constexpr const char* kDoor = "1a2b3c4d-0000-4000-8000-00000000000a";
constexpr const char* kLight = "1a2b3c4d-0000-4000-8000-00000000000b";
// The percent-encoded text "Invalid cron string: ". The reason that follows it differs from case
// to case, so tests compare the Location header up to here.
const std::string kInvalidCron = "Invalid%20cron%20string%3A%20";

// The fixture drives the schedule pages with form posts and links, then checks the outcome in
// three places: the HTML, by searching its text; the stored schedules, through schedules(); and
// the simulator, through its rules and its request log. SetUp prepares the targets a schedule can
// have: the rule groups Night (Door on) and Shared (Light on), and the timers Shared and Porch.
// Tests clear the request log after saving, because saving a schedule itself writes a notification
// rule to the VMS.
class SchedulePages : public HandlerFixture {
protected:
    void SetUp() override {
        HandlerFixture::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so the failure has
        // to be checked for before going on.
        if (HasFatalFailure()) return;
        db::createSetting(database(), "Port", "8181");
        db::createSetting(database(), "recentActionsLogging", "true");

        // Door starts switched off and Night wants it on, so applying Night is a real change. The
        // rules must be in the simulator before refreshRules, which fills the table from it.
        addPlainRule(kDoor, "Door", false);
        addPlainRule(kLight, "Light", true);
        // Applying a group reaches the members the rule table holds.
        ASSERT_TRUE(automation::refreshRules(vms(), app().automation()).ok());
        addGroup("Night", kDoor);
        // A rule group and a timer of the same name.
        addGroup("Shared", kLight);
        addTimer("Shared");
        addTimer("Porch");

        logInAsAdministrator("/schedule.html");
    }

    // Makes a group with a single member whose wanted state is on.
    void addGroup(const std::string& name, const std::string& ruleId) {
        db::Profile group;
        group.ProfileId = name;
        records::EventRulesJson rule;
        rule.ID = ruleId;
        rule.VyrnActivated = true;
        rule.VyrnEnabled = true;
        group.Rules.push_back(rule);
        db::createProfile(database(), group);
    }
    void addTimer(const std::string& name) {
        db::Timer timer;
        timer.TimerId = name;
        timer.Sec = 30;
        db::createTimer(database(), timer);
    }

    // Both helpers send the administrator's token. Tests that act as a visitor call send without
    // one.
    http::HttpResponse get(const std::string& target) { return send("GET", target, {}, token_); }
    http::HttpResponse post(const std::string& body) { return send("POST", "/schedule.html", body, token_); }

    // The stored schedules as "name|cron|skip|type:target,...".
    std::vector<std::string> schedules() {
        std::vector<std::string> out;
        for (const auto& s : db::getSchedules(database())) {
            std::string line = s.ScheduleId + "|" + s.CronString + "|" + std::to_string(s.Skip) + "|";
            for (std::size_t i = 0; i < s.Targets.size(); ++i) {
                // The separator goes before each target but the first, and the targets keep the
                // order they were returned in. Tests rely on that to see that the order of the
                // form survives, as in "timer:Porch,rulegroup:Night".
                line += (i ? "," : "") + s.Targets[i].TargetType + ":" + s.Targets[i].TargetId;
            }
            out.push_back(line);
        }
        return out;
    }

    // Saves the schedule most tests start from: 09:00 daily with two runs skipped. In the form
    // body "+" stands for a space, so "0+9+*+*+*" arrives as "0 9 * * *". The targets are posted
    // as bare names. An ASSERT that fails here ends this helper and not the calling test.
    void saveS1() {
        auto saved = post(
            "schedule_name=S1&schedule_name_old=&cron_string=0+9+*+*+*&skip=2"
            "&schedule_include=Night&schedule_include=Shared");
        ASSERT_EQ(saved.status, 302);
        ASSERT_EQ(saved.header("Location"), "/schedule.html");
        ASSERT_EQ(schedules(), (std::vector<std::string>{"S1|0 9 * * *|2|rulegroup:Night,timer:Shared"}));
    }

    // The requests that change the rule in the VMS, in either API.
    std::size_t ruleWrites(const std::string& ruleId) const {
        std::size_t writes = 0;
        for (const auto& r : sim_->requests()) {
            // The modern API names the rule in the target and the legacy API in the body, so both
            // are searched. A login to the VMS is no read either, but it does not mention the rule
            // and is not counted.
            bool aboutRule = r.target.find(ruleId) != std::string::npos || r.body.find(ruleId) != std::string::npos;
            if (r.method != "GET" && aboutRule) ++writes;
        }
        return writes;
    }

    // The list entry of one schedule: from its accordion item to the next.
    static std::string entryOf(const std::string& html, const std::string& name) {
        // The edit link lies inside the entry, so the search goes back from it to the start of the
        // item and forward to the next one. The last entry has no next item and runs to the end of
        // the page. A schedule that is not listed gives an empty string.
        auto edit = html.find("href=\"/schedule.html?edit&name=" + name + "\"");
        if (edit == std::string::npos) return {};
        auto start = html.rfind("class=\"accordion-item\"", edit);
        auto end = html.find("class=\"accordion-item\"", edit);
        return html.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }
    // The <input> tags of the include check boxes with this value, in page order.
    static std::vector<std::string> includeTags(const std::string& html, const std::string& value) {
        std::vector<std::string> tags;
        const std::string needle = "name=\"schedule_include\" value=\"" + value + "\"";
        // Searching again from one character past the last hit finds the next box of the same
        // value. That is how "Shared" gives two tags, one for the group and one for the timer.
        for (auto at = html.find(needle); at != std::string::npos; at = html.find(needle, at + 1)) {
            auto start = html.rfind("<input", at);
            tags.push_back(html.substr(start, html.find('>', at) + 1 - start));
        }
        return tags;
    }
    static bool has(const std::string& html, const std::string& fragment) {
        return html.find(fragment) != std::string::npos;
    }
    // The white space before the word is part of the test: it tells the attribute from a longer
    // word that ends in "checked". The page may break the line there, hence the second form.
    static bool checked(const std::string& tag) { return has(tag, " checked") || has(tag, "\nchecked"); }

    // Returns the whole tag, so that a value can be checked for this one field. An unknown id
    // gives an empty string, which makes the caller's check fail.
    static std::string inputTagById(const std::string& html, const std::string& id) {
        auto at = html.find("id=\"" + id + "\"");
        if (at == std::string::npos) return {};
        auto start = html.rfind("<input", at);
        return html.substr(start, html.find('>', at) + 1 - start);
    }

    // The coming runs of the first schedule on a page as it lists them: "time" or "time skipped".
    static std::vector<std::string> upcomingRuns(const std::string& html) {
        // The lazy ".*?" stops at the first time in an item and the first "</li>" after it, which
        // keeps a match within one item. The dot does not match a line break, so an item has to
        // stand on one line.
        static const std::regex kRun("<li>.*?(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d).*?</li>");
        auto list = html.find("upcoming-runs");
        if (list == std::string::npos) return {};
        // Cut at the first "</ol>", which limits the result to one schedule when the page lists
        // several.
        const std::string items = html.substr(list, html.find("</ol>", list) - list);
        std::vector<std::string> runs;
        for (std::sregex_iterator it(items.begin(), items.end(), kRun), end; it != end; ++it) {
            // The time comes from the capture group, but "skipped" is looked for in the whole
            // item, since the word may stand on either side of the time.
            runs.push_back((*it)[1].str() + (has(it->str(), "skipped") ? " skipped" : ""));
        }
        return runs;
    }
    // Uses the same calculation as the automation. Comparing with it checks what the page shows,
    // not whether the run times themselves are right.
    static std::vector<std::string> expectedRuns(const std::string& cron, std::int64_t skip) {
        std::vector<std::string> runs;
        for (const auto& run : automation::upcomingRuns(cron, skip)) {
            runs.push_back(run.Time + (run.Skipped ? " skipped" : ""));
        }
        return runs;
    }
};

TEST_P(SchedulePages, NewFormOffersEveryTargetAndTheListShowsTheSavedSchedule) {
    auto form = get("/schedule.html?new");
    ASSERT_EQ(form.status, 200);
    EXPECT_TRUE(has(form.body, "name=\"schedule_name\" value=\"New_Schedule\""));
    EXPECT_TRUE(has(form.body, "name=\"schedule_name_old\" value=\"\""));
    EXPECT_TRUE(has(inputTagById(form.body, "cron_string"), "value=\"0 0 * * *\""));
    EXPECT_TRUE(has(inputTagById(form.body, "skip"), "value=\"0\""));
    EXPECT_EQ(upcomingRuns(form.body), expectedRuns("0 0 * * *", 0));
    // Guards the comparison above: two empty lists would be equal as well.
    EXPECT_EQ(upcomingRuns(form.body).size(), 5u);
    // Rule groups, then timers; "Shared" once as each.
    EXPECT_EQ(includeTags(form.body, "Night").size(), 1u);
    EXPECT_EQ(includeTags(form.body, "Porch").size(), 1u);
    EXPECT_EQ(includeTags(form.body, "Shared").size(), 2u);
    for (const char* name : {"Night", "Porch", "Shared"}) {
        for (const auto& tag : includeTags(form.body, name)) EXPECT_FALSE(checked(tag)) << tag;
    }
    // The position of the first label of each type shows that groups are listed before timers.
    EXPECT_LT(form.body.find(">Rule Group<"), form.body.find(">Timer<"));
    EXPECT_TRUE(has(form.body, "Cron String Syntax Help"));
    EXPECT_TRUE(has(form.body, "copyCronString('0 8-18 * * 1-5')"));
    // A schedule not yet saved has nothing to delete.
    EXPECT_FALSE(has(form.body, "Delete Schedule"));
    EXPECT_FALSE(has(form.body, "Schedule Actions"));

    saveS1();  // "Shared" is included as the timer
    EXPECT_EQ(rulesWithComment("_vyrn_generic_event_S1").size(), 1u) << "its notification rule in the VMS";

    const db::Schedule stored = automation::getSchedule(database(), "S1");
    ASSERT_FALSE(stored.NextRun.empty());
    // Skip 2 passes over the first two runs. If the next run is on the 1st at 09:00, the first one
    // that acts is on the 3rd at 09:00. The two times must differ, or the checks below could not
    // tell which one the page shows.
    ASSERT_NE(stored.NextRun, stored.ScheduledTime) << "two runs are skipped";
    auto list = get("/schedule.html");
    ASSERT_EQ(list.status, 200);
    EXPECT_TRUE(has(list.body, "Schedule Actions"));
    // Narrowed to the entry of S1, so that a match elsewhere on the page does not count.
    const std::string entry = entryOf(list.body, "S1");
    ASSERT_FALSE(entry.empty());
    EXPECT_TRUE(has(entry, "<i class=\"bi bi-clock\" aria-hidden=\"true\"></i> " + stored.ScheduledTime + "</span>"));
    EXPECT_TRUE(has(entry, "href=\"/api/v1/?schedule&enable&id=S1\">"));
    EXPECT_TRUE(has(entry, "This schedule contains the following configuration."));
    EXPECT_TRUE(has(entry, "value=\"" + stored.NextRun + "\""));
    EXPECT_TRUE(has(entry, "value=\"" + stored.ScheduledTime + "\""));
    const auto runs = upcomingRuns(entry);
    EXPECT_EQ(runs, expectedRuns("0 9 * * *", 2));
    ASSERT_EQ(runs.size(), 5u);
    // Index 0 is the next run, which is skipped; index 1 is the second skipped run; index 2 is the
    // first that acts, the scheduled time.
    EXPECT_EQ(runs[0], stored.NextRun + " skipped");
    EXPECT_EQ(runs[2], stored.ScheduledTime) << "the first run that acts";
    EXPECT_TRUE(has(entry, "<s class=\"text-body-secondary\">" + stored.NextRun + "</s>"));
    // The link follows the target's type: the group leads to the profiles page, the timer "Shared"
    // to the timers page and not to the group of that name.
    EXPECT_TRUE(has(entry, "<a href=\"/profiles.html#Night\">Night</a>"));
    EXPECT_TRUE(has(entry, "<a href=\"/timers.html#Shared\">Shared</a>"));
    EXPECT_FALSE(has(entry, "schedule_include")) << "the list has no include column";
}

TEST_P(SchedulePages, RefusedFormsGoBackWithTheMessageAndStoreNothing) {
    saveS1();
    // Saving S1 sent its notification rule to the VMS. Without clearing, the check for no requests
    // at the end would fail.
    sim_->clearRequests();
    struct Case {
        std::string body;
        std::string location;  // a prefix of the Location header
    };
    const std::string target = "&schedule_include=Night";
    // A form with schedule_name_old goes back to the edit form of that schedule, one without it to
    // the new form. The refused cron strings have six fields, the shorthand "@daily" and an
    // unknown time zone. "Late night" is posted without a cron string and still gets the message
    // about spaces, so the name is checked before the cron string.
    const Case cases[] = {
        {"schedule_name=S2&cron_string=0+0+0+*+*+*" + target, "/schedule.html?new&error=" + kInvalidCron},
        {"schedule_name=S2&cron_string=%40daily" + target, "/schedule.html?new&error=" + kInvalidCron},
        {"schedule_name=S1&schedule_name_old=S1&cron_string=TZ%3DMars%2FBase+0+9+*+*+*" + target,
         "/schedule.html?edit&name=S1&error=" + kInvalidCron},
        {"schedule_name=S2&cron_string=0+9+*+*+*",
         "/schedule.html?new&error=At%20least%20one%20target%20must%20be%20selected"},
        {"schedule_name=S1&schedule_name_old=S1&cron_string=0+9+*+*+*",
         "/schedule.html?edit&name=S1&error=At%20least%20one%20target%20must%20be%20selected"},
        {"schedule_name=S2&cron_string=" + target, "/schedule.html?new&error=Cron%20string%20is%20required"},
        {"schedule_name=Late+night&schedule_name_old=S1" + target,
         "/schedule.html?edit&name=S1&error=Schedule%20name%20cannot%20contain%20spaces"},
        {"cron_string=0+9+*+*+*" + target, "/schedule.html?new&error=Schedule%20name%20is%20required"},
    };
    for (const auto& c : cases) {
        auto reply = post(c.body);
        EXPECT_EQ(reply.status, 302) << c.body;
        // Compared as a prefix because a cron error carries a detail after the fixed text.
        EXPECT_TRUE(reply.header("Location").starts_with(c.location)) << c.body << ": " << reply.header("Location");
    }
    // Three of the cases were posted as edits of S1, so this also shows that a refused edit leaves
    // the stored schedule as it was.
    EXPECT_EQ(schedules(), (std::vector<std::string>{"S1|0 9 * * *|2|rulegroup:Night,timer:Shared"}));
    EXPECT_TRUE(sim_->requests().empty()) << "nothing sent to the VMS";

    // Index 2 is the edit of S1 with the unknown time zone; moving the cases around changes what
    // is opened here. Following the redirect shows that the message arrives decoded and that the
    // form still knows the old name.
    auto form = get(post(cases[2].body).header("Location"));
    EXPECT_EQ(form.status, 200);
    EXPECT_TRUE(has(form.body, "Error:</strong> Invalid cron string: ")) << form.body;
    EXPECT_TRUE(has(form.body, "name=\"schedule_name_old\" value=\"S1\""));

    // "%zz" is not a valid percent escape. Such a body is answered with a plain 400 instead of a
    // redirect to the form.
    auto unreadable = post("schedule_name=%zz");
    EXPECT_EQ(unreadable.status, 400);
    EXPECT_TRUE(unreadable.body.empty());
}

TEST_P(SchedulePages, RenameKeepsOneScheduleAndTheDeleteLinkRemovesIt) {
    saveS1();
    auto renamed = post(
        "schedule_name=S2&schedule_name_old=S1&cron_string=*%2F15+*+*+*+*&skip=-1"
        "&schedule_include=Porch&schedule_include=Night");
    EXPECT_EQ(renamed.header("Location"), "/schedule.html");
    // The targets are stored in the order posted, Porch before Night, although the form for a new
    // schedule lists groups first.
    EXPECT_EQ(schedules(), (std::vector<std::string>{"S2|*/15 * * * *|-1|timer:Porch,rulegroup:Night"}));
    EXPECT_EQ(rulesWithComment("_vyrn_generic_event_S1").size(), 0u);
    EXPECT_EQ(rulesWithComment("_vyrn_generic_event_S2").size(), 1u) << "the notification rule moved along";

    // Renamed onto a name in use: that schedule is replaced, and its rule with it.
    ASSERT_EQ(post("schedule_name=S3&cron_string=0+8+*+*+*&schedule_include=Night").status, 302);
    ASSERT_EQ(rulesWithComment("_vyrn_generic_event_S3").size(), 1u);
    // Taken before the rename, so that the rule left afterwards can be identified as the one S2
    // had and not the one made for S3.
    const std::string s2Rule = rulesWithComment("_vyrn_generic_event_S2").at(0).value("id", "");
    ASSERT_EQ(post("schedule_name=S3&schedule_name_old=S2&cron_string=*%2F15+*+*+*+*&skip=-1"
                   "&schedule_include=Porch&schedule_include=Night")
                  .status,
              302);
    // S3 now has the cron string, skip and targets of the former S2; its own 08:00 schedule is
    // gone.
    EXPECT_EQ(schedules(), (std::vector<std::string>{"S3|*/15 * * * *|-1|timer:Porch,rulegroup:Night"}));
    const auto s3Rules = rulesWithComment("_vyrn_generic_event_S3");
    ASSERT_EQ(s3Rules.size(), 1u) << "one notification per firing";
    EXPECT_EQ(s3Rules[0].value("id", ""), s2Rule) << "the renamed schedule's rule";
    // Renamed back to S2, the name the rest of the test works with.
    ASSERT_EQ(post("schedule_name=S2&schedule_name_old=S3&cron_string=*%2F15+*+*+*+*&skip=-1"
                   "&schedule_include=Porch&schedule_include=Night")
                  .status,
              302);

    // The edit form: the stored targets first and included, then the others.
    auto edit = get("/schedule.html?edit&name=S2");
    ASSERT_EQ(edit.status, 200);
    EXPECT_TRUE(has(edit.body, "name=\"schedule_name_old\" value=\"S2\""));
    const auto porch = includeTags(edit.body, "Porch");
    const auto night = includeTags(edit.body, "Night");
    const auto shared = includeTags(edit.body, "Shared");
    ASSERT_EQ(porch.size(), 1u);
    ASSERT_EQ(night.size(), 1u);
    ASSERT_EQ(shared.size(), 2u);
    EXPECT_TRUE(checked(porch[0]) && checked(night[0]));
    // "Shared" is not a target of this schedule, so neither the group's box nor the timer's may be
    // checked.
    EXPECT_FALSE(checked(shared[0]) || checked(shared[1]));
    EXPECT_LT(edit.body.find(porch[0]), edit.body.find(night[0]));
    // The first "Shared" box is enough here: the tags come in page order, so the second one
    // follows it.
    EXPECT_LT(edit.body.find(night[0]), edit.body.find(shared[0]));
    EXPECT_EQ(upcomingRuns(edit.body), expectedRuns("*/15 * * * *", -1));
    EXPECT_TRUE(has(edit.body, "href=\"schedule.html?delete&id=S2\""));
    EXPECT_TRUE(has(edit.body, "Are you sure you want to delete this schedule?"));
    // An unknown name and an empty one both lead back to the list instead of opening an empty edit
    // form.
    for (const char* missing : {"/schedule.html?edit&name=S1", "/schedule.html?edit&name="}) {
        EXPECT_EQ(get(missing).header("Location"), "/schedule.html") << missing;
    }

    const std::string link = "/schedule.html?delete&id=S2";
    // Sent with a valid token, so the refusal comes from the Sec-Fetch-Site header and not from a
    // missing login. The link deletes on a plain GET, which another site could otherwise trigger
    // through the browser of a logged-in user.
    auto crossSite =
        send("GET", link, {}, token_, kLoopbackPeer, {{"Host", "127.0.0.1:8080"}, {"Sec-Fetch-Site", "cross-site"}});
    EXPECT_EQ(crossSite.status, 403);
    // Without a token the answer is the same redirect as after a real delete, so the count below
    // is what shows that nothing was removed.
    EXPECT_EQ(send("GET", link).header("Location"), "/schedule.html");
    EXPECT_EQ(schedules().size(), 1u) << "another site's page or no login: no delete";

    auto deleted = get(link);
    EXPECT_EQ(deleted.status, 302);
    EXPECT_EQ(deleted.header("Location"), "/schedule.html");
    EXPECT_TRUE(schedules().empty());
    // Deleting the schedule has to take its notification rule out of the VMS too.
    EXPECT_EQ(rulesWithComment("_vyrn_generic_event_S2").size(), 0u);
}

TEST_P(SchedulePages, ApplyNowAppliesTheTargetsAndLeavesTheSkipCount) {
    // The empty page has to be read before the first schedule is saved.
    auto empty = get("/schedule-status.html");
    ASSERT_EQ(empty.status, 200);
    EXPECT_TRUE(has(empty.body, "No active schedules"));
    EXPECT_TRUE(has(empty.body, "Active Schedules: 0"));
    EXPECT_TRUE(has(empty.body, "window.location.reload(); }, 5000)"));

    ASSERT_EQ(post("schedule_name=S1&cron_string=0+9+*+*+*&skip=2&schedule_include=Night").status, 302);
    // Drops the requests made by saving, so that what follows counts only the effect of the links.
    sim_->clearRequests();
    {
        // The capture has its own scope and ends before the second one starts, so the line
        // expected later cannot come from these refused calls.
        testing::LogCapture log;
        // These calls are redirected to the list just like a successful one. The missing log line
        // and the empty request log are what tell them apart.
        for (const char* target : {"/api/v1/?schedule&enable&id=Nobody", "/api/v1/?schedule&id=S1"}) {
            EXPECT_EQ(get(target).header("Location"), "/schedule.html") << target;
        }
        EXPECT_EQ(send("GET", "/api/v1/?schedule&enable&id=S1").header("Location"), "/schedule.html");
        EXPECT_FALSE(log.contains("Manually executing schedule")) << "no schedule, no enable key or no login";
    }
    EXPECT_TRUE(sim_->requests().empty());

    testing::LogCapture log;
    auto apply = get("/api/v1/?schedule&enable&id=S1");
    EXPECT_EQ(apply.status, 302);
    EXPECT_EQ(apply.header("Location"), "/schedule.html");
    EXPECT_TRUE(log.contains("level=INFO msg=\"Manually executing schedule\" scheduleId=S1"));
    // Night has Door as its one member, so exactly one write is expected for it. Light belongs to
    // the other group and must stay untouched.
    EXPECT_EQ(ruleWrites(kDoor), 1u) << "the group's rule set to its state";
    EXPECT_EQ(ruleWrites(kLight), 0u);
    // Read from the database, where the 2 saved above must still stand.
    EXPECT_EQ(db::getSchedule(database(), "S1").Skip, 2) << "Apply Now does not use up a skip";

    auto status = get("/schedule-status.html");
    const std::string& html = status.body;
    EXPECT_TRUE(has(html, "Active Schedules: 1"));
    EXPECT_FALSE(has(html, "No active schedules"));
    const db::Schedule stored = automation::getSchedule(database(), "S1");
    // One fragment across the neighbouring cells checks the column order too: name, next run,
    // scheduled time, skip count, cron string.
    EXPECT_TRUE(has(html, "<td>S1</td>\n<td class=\"text-nowrap\">" + stored.NextRun +
                              "</td>\n<td class=\"text-nowrap\">" + stored.ScheduledTime +
                              "</td>\n<td><span class=\"badge text-bg-warning\">2</span></td>\n"
                              "<td><code>0 9 * * *</code></td>"));
    // S1 also has a row in the table of schedules. The cell that follows the name is what singles
    // out the row of the recent action.
    auto action = html.find("<td>S1</td>\n<td><span class=\"badge text-bg-primary\">Apply Targets</span>");
    ASSERT_NE(action, std::string::npos) << "the recent action";
    // Cut at the end of the row, so the target must belong to this action.
    EXPECT_TRUE(has(html.substr(action, html.find("</tr>", action) - action), ">rulegroup:Night</span>"));
}

TEST_P(SchedulePages, WithoutLoginNothingChangesAndNothingShows) {
    // S1 has to exist, or there would be nothing that could show or be deleted without a login.
    saveS1();
    sim_->clearRequests();
    struct Request {
        const char* method;
        std::string target;
        std::string body;
        const char* prompt;
    };
    const Request requests[] = {
        {"POST", "/schedule.html", "schedule_name=S2&cron_string=0+9+*+*+*&schedule_include=Night",
         "to manage schedules"},
        {"POST", "/schedule.html", "delete=S1", "to manage schedules"},
        {"GET", "/schedule.html", "", "to manage schedules"},
        {"GET", "/schedule.html?new", "", "to manage schedules"},
        {"GET", "/schedule.html?edit&name=S1", "", "to manage schedules"},
        {"GET", "/schedule-status.html", "", "to view schedule status"},
    };
    for (const auto& r : requests) {
        auto reply = send(r.method, r.target, r.body);
        // A visitor gets the login page in place with status 200, not a redirect or an error
        // status.
        EXPECT_EQ(reply.status, 200) << r.method << " " << r.target;
        EXPECT_TRUE(has(reply.body, "Please Login")) << r.target;
        EXPECT_TRUE(has(reply.body, r.prompt)) << r.target;
        // Also covers the request that has S1 in its own query: the login page must not repeat the
        // name.
        EXPECT_FALSE(has(reply.body, "S1")) << "no schedule data for a visitor: " << r.target;
    }
    EXPECT_TRUE(sim_->requests().empty()) << "not one VMS request";
    // One schedule means that S2 was not saved and that S1 was not deleted.
    EXPECT_EQ(schedules().size(), 1u);

    // The form's preview of a typed cron string answers only with a login.
    const std::string preview = "/schedule.html?preview&cron=*%2F15+*+*+*+*&skip=1";
    // Unlike the pages, the preview answers a visitor with a status a script can act on, not with
    // the login page.
    EXPECT_EQ(send("GET", preview).status, 401);
    auto answer = get(preview);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.header("Content-Type"), "application/json");
    EXPECT_TRUE(has(answer.body, R"("error":"")")) << answer.body;
    // The request has skip=1, so the list must contain a skipped run.
    EXPECT_TRUE(has(answer.body, R"("skipped":true)")) << answer.body;
    // The preview refuses "@daily" as saving does, so the form does not show runs for a string
    // that cannot be saved.
    EXPECT_TRUE(has(get("/schedule.html?preview&cron=%40daily").body, "Invalid cron string: "));

    // The form's own delete field, with a login.
    auto deleted = post("delete=S1&schedule_name=S3&cron_string=0+9+*+*+*&schedule_include=Night");
    EXPECT_EQ(deleted.header("Location"), "/schedule.html");
    EXPECT_TRUE(schedules().empty()) << "deleted, and nothing else saved";
}

// Names stored by other means (an older release, by hand) show as text, and stay one query value
// in links.
TEST_P(SchedulePages, HostileValuesStayInert) {
    // The value covers several contexts at once: a tag for plain text, both kinds of quote for
    // attributes, and an ampersand for entities and query strings.
    const std::string hostile = "<script>alert(1)</script>\"'&";
    // Inserted with SQL because the form would not take the name as it is: it refuses names with
    // spaces, for one, and this test is about output and not about those checks.
    auto schedule =
        database().prepare("INSERT INTO schedule (scheduleId, cronString, skip) VALUES (?, '0 9 * * *', 0)");
    ASSERT_TRUE(schedule->bind(1, hostile).run().ok());
    auto target = database().prepare("INSERT INTO scheduleTarget (scheduleId, targetType, targetId) VALUES (?, ?, ?)");
    // The same text goes into the target's type as well, so a type the pages do not know must also
    // be shown escaped.
    ASSERT_TRUE(target->bindAll(hostile, hostile, hostile).run().ok());
    for (const char* target : {"/schedule.html", "/schedule-status.html"}) {
        auto page = get(target);
        ASSERT_EQ(page.status, 200) << target;
        EXPECT_FALSE(has(page.body, "<script>alert")) << target;
        // The raw run of quote, apostrophe and ampersand must not occur at all; escaping one of
        // the three is not enough to pass the check after it, which wants the full escaped text.
        EXPECT_FALSE(has(page.body, "\"'&")) << target;
        EXPECT_TRUE(has(page.body, "&lt;script&gt;alert(1)&lt;/script&gt;&quot;&#39;&amp;")) << target;
    }
    auto list = get("/schedule.html");
    // Inside a link the name is percent-encoded and not HTML-escaped. The "&" becomes %26, as a
    // bare one would end the parameter and cut the name short; parentheses and the slash stay as
    // they are.
    const std::string encoded = "%3Cscript%3Ealert(1)%3C/script%3E%22%27%26";
    EXPECT_TRUE(has(list.body, "href=\"/schedule.html?edit&name=" + encoded + "\""));
    EXPECT_TRUE(has(list.body, "href=\"/api/v1/?schedule&enable&id=" + encoded + "\""));
}

INSTANTIATE_TEST_SUITE_P(Versions, SchedulePages, ::testing::Values("5.1.5", "6.1.2", "6.2.0"), nx::versionTestName);

}  // namespace
}  // namespace vyrn::handlers
