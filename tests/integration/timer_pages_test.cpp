// The timer pages and the timer status page: the request handler in-process, the simulator as the
// VMS, on the legacy and the modern rule API. The timer engine is the test's application's own;
// its loop is not started here, so queued entries stay until a test runs passes itself.
#include <gtest/gtest.h>

#include <algorithm>

#include "automation/recent_actions.hpp"
#include "automation/timer_engine.hpp"
#include "db/rule_groups.hpp"
#include "db/settings.hpp"
#include "db/timers.hpp"
#include "integration/handler_fixture.hpp"
#include "nx/soft_trigger_rules.hpp"
#include "support/log_capture.hpp"

namespace vyrn::handlers {
namespace {

// The ids of the two plain rules made in SetUp; the groups refer to their members by them.
constexpr const char* kDoor = "1a2b3c4d-0000-4000-8000-00000000000a";
constexpr const char* kLight = "1a2b3c4d-0000-4000-8000-00000000000b";

// A test begins with two rules, three rule groups and an administrator's login, but no timer.
// get() and post() carry that login, so a visitor's request has to go through send() without a
// token. Pages are checked as plain text, which ties the helpers below to the order of attributes
// in the markup.
class TimerPages : public HandlerFixture {
protected:
    void SetUp() override {
        HandlerFixture::SetUp();
        // The base SetUp can fail without stopping this one; nothing below makes sense without its
        // database and simulator.
        if (HasFatalFailure()) return;
        db::createSetting(database(), "Port", "8181");

        addPlainRule(kDoor, "Door", false);
        addPlainRule(kLight, "Light", true);
        // Two groups with members (offered to timers) and one without (not offered).
        addGroup("Doors", {kDoor});
        // kDoor is in both groups: a rule may belong to more than one.
        addGroup("Lights", {kLight, kDoor});
        addGroup("Empty", {});

        logInAsAdministrator("/timers.html");
    }
    automation::TimerEngine& engine() { return app().automation().timers(); }
    automation::RecentActionsLog& recentActions() { return app().automation().recentActions(); }

    // Runs passes until every entry has fired; what fires waits for an applier that never starts.
    void drainQueue() {
        // The limit of 10000 passes ends the loop if an entry never leaves the queue; the check
        // after it then fails instead of the test hanging.
        for (int pass = 0; pass < 10000 && !engine().snapshot().empty(); ++pass) engine().runPass();
        EXPECT_TRUE(engine().snapshot().empty());
    }
    // Puts an entry straight into the engine, past the handler and the stored timers. One waiting
    // entry is enough for the pages to show its timer as running, so a test can choose the counter
    // and the retrigger flag freely.
    void queue(std::int64_t counter, std::string ruleId, std::string timerId, bool retrigger) {
        engine().addTimerEvent({counter, std::move(ruleId), std::move(timerId), retrigger});
    }

    // Stores the group directly in the database, with its rules switched on. An empty id list
    // gives a group without members, the kind the timer form leaves out.
    void addGroup(const std::string& name, const std::vector<std::string>& ruleIds) {
        db::Profile group;
        group.ProfileId = name;
        for (const auto& id : ruleIds) {
            records::EventRulesJson rule;
            rule.ID = id;
            rule.VyrnActivated = true;
            group.Rules.push_back(rule);
        }
        db::createProfile(database(), group);
    }

    http::HttpResponse get(const std::string& target) { return send("GET", target, {}, token_); }
    http::HttpResponse post(const std::string& body) { return send("POST", "/timers.html", body, token_); }

    // The stored timers as "name hh:mm:ss R|- group:S/E ...".
    std::vector<std::string> timers() {
        std::vector<std::string> out;
        for (const auto& t : db::getTimers(database())) {
            // Numbers are neither padded nor carried over: 30 hours, 75 minutes and 0 seconds read
            // "30:75:0".
            std::string line = t.TimerId + " " + std::to_string(t.Hr) + ":" + std::to_string(t.Min) + ":" +
                               std::to_string(t.Sec) + (t.Retrigger ? " R" : " -");
            for (const auto& g : t.RulesGroups)
                line += " " + g.RuleGroup + ":" + (g.Start ? "1" : "0") + "/" + (g.Stop ? "1" : "0");
            out.push_back(line);
        }
        return out;
    }
    // Joins the first column of the result rows with commas, as in "S1=Garden,S2=Porch". No rows
    // give an empty string, and the order is up to the ORDER BY of the query.
    std::string queryText(const std::string& sql) {
        auto select = database().prepare(sql);
        std::string out;
        while (select->step() == db::Step::Row) out += (out.empty() ? "" : ",") + select->text(0);
        return out;
    }
    std::size_t simRulesWithComment(const std::string& comment) const { return rulesWithComment(comment).size(); }

    // The list entry of one timer: from its accordion item to the next.
    static std::string entryOf(const std::string& html, const std::string& name) {
        // The closing quote belongs to the search text, so "Hall" does not match a longer name
        // that begins with it. The name is put in as it is, which fits names that need no encoding
        // in a link.
        auto edit = html.find("href=\"/timers.html?edit&name=" + name + "\"");
        if (edit == std::string::npos) return {};
        auto start = html.rfind("class=\"accordion-item\"", edit);
        // The search starts at the edit link, past the item's own class attribute; from start it
        // would find that attribute again and return nothing. The last item has no successor and
        // runs to the end of the page.
        auto end = html.find("class=\"accordion-item\"", edit);
        return html.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }
    // The <input> tag of a check box of a rule group on a form.
    static std::string inputTag(const std::string& html, const std::string& name, const std::string& value) {
        // The name and value attributes have to stand side by side in this order. The same group
        // has a start box and a stop box, so neither attribute would be enough to find one of
        // them.
        auto at = html.find("name=\"" + name + "\" value=\"" + value + "\"");
        if (at == std::string::npos) return {};
        auto start = html.rfind("<input", at);
        // The length includes the closing bracket: a tag from position 100 with its bracket at 160
        // is 61 characters long.
        return html.substr(start, html.find('>', at) + 1 - start);
    }
    static std::string inputTagById(const std::string& html, const std::string& id) {
        auto at = html.find("id=\"" + id + "\"");
        if (at == std::string::npos) return {};
        auto start = html.rfind("<input", at);
        return html.substr(start, html.find('>', at) + 1 - start);
    }
    static bool has(const std::string& html, const std::string& fragment) {
        return html.find(fragment) != std::string::npos;
    }
    // The blank or line break before the word keeps it from matching inside a longer one. An empty
    // tag counts as not checked, so a test that expects an unchecked box should first make sure
    // the box was found.
    static bool checked(const std::string& tag) { return has(tag, " checked") || has(tag, "\nchecked"); }

    // The stored timer most tests start from: 90 seconds with retrigger. Lights is sent in both
    // lists and becomes one entry with both flags (1/1), Doors only stops (0/1). The empty old
    // name marks the form as that of a new timer. A failed ASSERT here leaves this helper, not the
    // test.
    void savePorch() {
        auto saved = post(
            "timer_name=Porch&timer_name_old=&hr=0&min=1&sec=30&retrigger=on"
            "&timer_start=Lights&timer_stop=Doors&timer_stop=Lights");
        ASSERT_EQ(saved.status, 200);
        ASSERT_EQ(timers(), (std::vector<std::string>{"Porch 0:1:30 R Lights:1/1 Doors:0/1"}));
    }
};

TEST_P(TimerPages, NewFormOffersGroupsWithMembersAndASaveIsListed) {
    auto form = get("/timers.html?new");
    ASSERT_EQ(form.status, 200);
    EXPECT_TRUE(has(form.body, "name=\"timer_name\" value=\"New_Timer\""));
    EXPECT_TRUE(has(form.body, "name=\"timer_name_old\" value=\"\""));
    // Retrigger is on by default in the form, yet a form sent without the field stores it as off,
    // because browsers leave an unchecked box out.
    EXPECT_TRUE(checked(inputTagById(form.body, "New_Timer_retrigger")));
    EXPECT_TRUE(has(form.body, ">0h 0m 0s<"));
    for (const char* field : {"New_Timer_hr", "New_Timer_min", "New_Timer_sec"}) {
        EXPECT_TRUE(has(inputTagById(form.body, field), "value=\"0\"")) << field;
    }
    for (const char* group : {"Doors", "Lights"}) {
        for (const char* box : {"timer_start", "timer_stop"}) {
            std::string tag = inputTag(form.body, box, group);
            // A missing box would pass the next check as unchecked, so its presence comes first.
            ASSERT_FALSE(tag.empty()) << box << " " << group;
            EXPECT_FALSE(checked(tag)) << tag;
        }
    }
    EXPECT_TRUE(inputTag(form.body, "timer_start", "Empty").empty()) << "a group without rules is not offered";
    EXPECT_LT(form.body.find("value=\"Doors\""), form.body.find("value=\"Lights\""));
    EXPECT_FALSE(has(form.body, "Delete Timer"));
    EXPECT_FALSE(has(form.body, "Timer Actions"));

    savePorch();
    // Saving a timer also creates a rule in the VMS, found by its comment, which ends in the
    // timer's name.
    EXPECT_EQ(simRulesWithComment("_vyrn_generic_event_Porch"), 1u) << "its notification rule in the VMS";

    struct Case {
        std::string body;
        std::string stored;
    };
    // An empty or absent name becomes New_Timer and empty or absent numbers become 0, so the
    // second case replaces the timer of the first. The third sends no retrigger and no groups:
    // Porch goes from "0:1:30 R" with two groups to "0:0:5 -" with none, since a save replaces the
    // whole timer and keeps nothing the form leaves out.
    const Case cases[] = {
        {"timer_name=&hr=&min=&sec=", "New_Timer 0:0:0 -"},
        {"hr=30&min=75&sec=0&timer_stop=Doors", "New_Timer 30:75:0 - Doors:0/1"},
        {"timer_name=Porch&timer_name_old=Porch&sec=5", "Porch 0:0:5 -"},
    };
    for (const auto& c : cases) {
        auto reply = post(c.body);
        EXPECT_EQ(reply.status, 200) << c.body;
        EXPECT_EQ(reply.header("Location"), "") << "the reply is the list itself";
        EXPECT_TRUE(has(reply.body, "Timer Actions")) << c.body;
        const auto all = timers();
        // Other timers are stored as well, so the expected one is searched for instead of
        // comparing the whole list.
        EXPECT_NE(std::find(all.begin(), all.end(), c.stored), all.end()) << c.body;
    }
    // Four saves under two names, Porch and New_Timer, leave two timers.
    EXPECT_EQ(timers().size(), 2u) << "a save replaces the timer of its name";
}

TEST_P(TimerPages, ListShowsRunningTimersWithTheirButtons) {
    post("timer_name=Hall&sec=20&retrigger=on&timer_start=Doors");
    post("timer_name=Porch&sec=20&timer_start=Doors");
    post("timer_name=Stairs&sec=2&retrigger=on&timer_start=Doors&timer_stop=Lights");
    post("timer_name=Yard&sec=20&timer_start=Doors");
    // Hall and Porch differ in the retrigger flag alone, so their rows show what it does to a
    // running timer. Yard gets no entry and stays stopped.
    queue(15, "Doors_stop", "Hall", true);
    queue(15, "Doors_stop", "Porch", false);
    // The Start link of the list, as the browser follows it.
    auto start = get("/api/v1/?timers&enable&id=Stairs");
    EXPECT_EQ(start.status, 302);
    // The start queued Lights_stop with the timer's 2 seconds. No pass runs before the page is
    // fetched, so Stairs cannot finish in between.
    ASSERT_TRUE(engine().isRunning("Stairs"));

    auto list = get("/timers.html");
    ASSERT_EQ(list.status, 200);
    // The expected look of one entry: a running timer gets Retrigger if its flag is set and no
    // button otherwise, a stopped one gets Start and the button that creates its soft trigger.
    struct Row {
        const char* name;
        bool running;
        bool retriggerButton;
        bool startButtons;
    };
    const Row rows[] = {
        {"Hall", true, true, false},
        {"Porch", true, false, false},
        {"Stairs", true, true, false},
        {"Yard", false, false, true},
    };
    std::size_t previous = 0;
    for (const auto& row : rows) {
        const std::string entry = entryOf(list.body, row.name);
        ASSERT_FALSE(entry.empty()) << row.name;
        // The position has to grow from row to row, which proves the order of the names.
        EXPECT_GT(list.body.find(entry), previous) << row.name << " in name order";
        previous = list.body.find(entry);
        // The quote at the end closes the attribute, so the id has to match to its last character.
        const std::string id = std::string("id=") + row.name + "\"";
        EXPECT_EQ(has(entry, ">Running<"), row.running) << row.name;
        EXPECT_EQ(has(entry, ">Stopped<"), !row.running) << row.name;
        EXPECT_TRUE(has(entry, "href=\"/timers.html?edit&name=" + std::string(row.name) + "\"")) << row.name;
        // Retrigger and Start both start the timer through the same link.
        EXPECT_EQ(has(entry, "href=\"/api/v1/?timers&enable&" + id), row.retriggerButton || row.startButtons)
            << row.name;
        EXPECT_EQ(has(entry, "Retrigger</a>"), row.retriggerButton) << row.name;
        EXPECT_EQ(has(entry, "Start</a>"), row.startButtons) << row.name;
        EXPECT_EQ(has(entry, "href=\"/api/v1/?timers&create&" + id), row.startButtons) << row.name;
        EXPECT_TRUE(has(entry, "This timer contains the following configuration.")) << row.name;
        EXPECT_TRUE(has(entry, "href=\"/profiles.html#Doors\"")) << row.name;
    }
    // The opened entry shows the settings, none of them editable.
    const std::string stairs = entryOf(list.body, "Stairs");
    EXPECT_TRUE(has(stairs, ">0h 0m 2s<"));
    for (const char* id : {"Stairs_hr", "Stairs_min", "Stairs_sec", "Stairs_retrigger"}) {
        EXPECT_TRUE(has(inputTagById(stairs, id), "disabled")) << id;
    }
    EXPECT_TRUE(checked(inputTagById(stairs, "Stairs_retrigger")));
    EXPECT_TRUE(checked(inputTag(stairs, "timer_stop", "Lights")));
    // Stairs stops Lights but does not start it, so the two boxes of one group have to differ.
    EXPECT_FALSE(checked(inputTag(stairs, "timer_start", "Lights")));

    // Once every entry has fired, nothing runs.
    drainQueue();
    auto after = get("/timers.html");
    // The list is fetched again because the state is worked out for each request: with the queue
    // empty, the same stored timers show as stopped.
    for (const auto& row : rows) EXPECT_TRUE(has(entryOf(after.body, row.name), ">Stopped<")) << row.name;
}

TEST_P(TimerPages, EditFormShowsTheStoredTimer) {
    savePorch();
    // Written past the form, because no rule group named Gone exists. The page has to cope with a
    // timer that still refers to such a group.
    db::dbExec(database(),
               "INSERT INTO timerRuleGroup (timerId, ruleGroup, start, stop) VALUES ('Porch', 'Gone', 1, 1)");
    auto edit = get("/timers.html?edit&name=Porch");
    ASSERT_EQ(edit.status, 200);
    EXPECT_TRUE(has(edit.body, "name=\"timer_name\" value=\"Porch\""));
    EXPECT_TRUE(has(edit.body, "name=\"timer_name_old\" value=\"Porch\""));
    EXPECT_TRUE(has(edit.body, ">0h 1m 30s<"));
    EXPECT_TRUE(checked(inputTagById(edit.body, "Porch_retrigger")));
    struct Field {
        const char* id;
        const char* value;
    };
    for (const Field& f : {Field{"Porch_hr", "0"}, Field{"Porch_min", "1"}, Field{"Porch_sec", "30"}}) {
        std::string tag = inputTagById(edit.body, f.id);
        EXPECT_TRUE(has(tag, std::string("value=\"") + f.value + "\"")) << tag;
        // The same fields are disabled in the list; here they have to accept input.
        EXPECT_FALSE(has(tag, "disabled")) << tag;
    }
    struct Box {
        const char* field;
        const char* group;
        bool on;
    };
    // These are the flags savePorch() stored. Doors is off for start and on for stop, so a form
    // that mixed up the two flags would fail.
    for (const Box& b : {Box{"timer_start", "Doors", false}, Box{"timer_stop", "Doors", true},
                         Box{"timer_start", "Lights", true}, Box{"timer_stop", "Lights", true}}) {
        std::string tag = inputTag(edit.body, b.field, b.group);
        ASSERT_FALSE(tag.empty()) << b.field << " " << b.group;
        EXPECT_EQ(checked(tag), b.on) << tag;
    }
    EXPECT_TRUE(inputTag(edit.body, "timer_start", "Gone").empty()) << "a group without rules is not shown";
    EXPECT_TRUE(has(edit.body, "href=\"timers.html?delete&id=Porch\""));
    EXPECT_TRUE(has(edit.body, "Are you sure you want to delete this timer?"));

    // An unknown, an empty and an absent name all lead back to the list instead of an empty form.
    for (const char* target : {"/timers.html?edit&name=Nobody", "/timers.html?edit&name=", "/timers.html?edit"}) {
        auto missing = get(target);
        EXPECT_EQ(missing.status, 302) << target;
        EXPECT_EQ(missing.header("Location"), "/timers.html") << target;
    }
}

// A rename moves the schedule targets and the VMS rules to the new name; the queue is not touched.
TEST_P(TimerPages, RenameKeepsScheduleTargetsAndQueuedEntries) {
    savePorch();
    db::dbExec(database(),
               "INSERT INTO scheduleTarget (scheduleId, targetType, targetId) VALUES ('S1', 'timer', 'Porch')");
    // This target has the same id but another type. The rename must look at the type as well, or
    // the schedule of a rule group would be moved along.
    db::dbExec(database(),
               "INSERT INTO scheduleTarget (scheduleId, targetType, targetId) VALUES ('S2', 'rulegroup', 'Porch')");
    EXPECT_EQ(get("/api/v1/?timers&create&id=Porch").status, 302);
    ASSERT_EQ(simRulesWithComment("_vyrn_event_trigger_Porch"), 1u);
    // The entry is queued under the old name before the rename, to be found unchanged at the end.
    queue(30, "Lights_stop", "Porch", true);

    // A rename is an ordinary save with a different old name, so the rest of the form counts too:
    // retrigger and the earlier groups are gone and the time is 2 minutes.
    auto renamed = post("timer_name=Garden&timer_name_old=Porch&min=2&timer_start=Doors");
    EXPECT_EQ(renamed.status, 200);
    EXPECT_EQ(timers(), (std::vector<std::string>{"Garden 0:2:0 - Doors:1/0"}));
    EXPECT_EQ(queryText("SELECT scheduleId || '=' || targetId FROM scheduleTarget ORDER BY scheduleId"),
              "S1=Garden,S2=Porch")
        << "only timer targets follow";
    // Zero under the old name and one under the new for both kinds of rule: they were moved,
    // neither left behind nor doubled.
    EXPECT_EQ(simRulesWithComment("_vyrn_generic_event_Porch"), 0u);
    EXPECT_EQ(simRulesWithComment("_vyrn_generic_event_Garden"), 1u);
    EXPECT_EQ(simRulesWithComment("_vyrn_event_trigger_Porch"), 0u);
    EXPECT_EQ(simRulesWithComment("_vyrn_event_trigger_Garden"), 1u);

    auto queued = engine().snapshot();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].TimerId, "Porch");
    // No pass has run, so the counter is still the 30 it was queued with. Its timer name now
    // belongs to no stored timer.
    EXPECT_EQ(queued[0].Counter, 30);
}

// Renamed onto the name of another timer: that timer is replaced, and its notification rule and
// button with it, so a start or stop shows once and one button starts the timer. A rule group's
// button of that name stays.
TEST_P(TimerPages, RenameOntoAnotherTimerLeavesOneRuleAndOneButtonForTheName) {
    savePorch();
    ASSERT_EQ(post("timer_name=Garden&timer_name_old=&min=1&timer_start=Doors").status, 200);
    // The rule group shares the name Garden with the second timer. Their buttons carry the same
    // comment, hence the count of 2 below.
    addGroup("Garden", {kDoor});
    for (const char* link : {"/api/v1/?timers&create&id=Porch", "/api/v1/?timers&create&id=Garden",
                             "/api/v1/?eventrules&create&id=Garden"}) {
        ASSERT_EQ(get(link).status, 302) << link;
    }
    ASSERT_EQ(simRulesWithComment("_vyrn_event_trigger_Garden"), 2u);
    // The ids are noted before the rename, as the comments change with it and the id is what still
    // tells which rule survived. at(0) throws if there is none, which fails the test at this
    // point.
    const std::string porchRule = rulesWithComment("_vyrn_generic_event_Porch").at(0).value("id", "");
    const std::string porchButton = rulesWithComment("_vyrn_event_trigger_Porch").at(0).value("id", "");

    ASSERT_EQ(post("timer_name=Garden&timer_name_old=Porch&min=2&timer_start=Lights").status, 200);
    EXPECT_EQ(timers(), (std::vector<std::string>{"Garden 0:2:0 - Lights:1/0"}));
    const auto rules = rulesWithComment("_vyrn_generic_event_Garden");
    ASSERT_EQ(rules.size(), 1u) << "one notification per start and stop";
    EXPECT_EQ(rules[0].value("id", ""), porchRule) << "the renamed timer's rule";
    std::vector<std::string> buttons;
    for (const auto& rule : rulesWithComment("_vyrn_event_trigger_Garden")) {
        // Both buttons have the same comment, so the module in the trigger's body has to tell a
        // timer's button from a rule group's. The suffix marks the one that was Porch's before the
        // rename.
        const std::string module = nx::softTriggerModule(softTriggerBody(rule));
        buttons.push_back(module + (module == "timers" && rule.value("id", "") == porchButton ? " (Porch's)" : ""));
    }
    // Sorted, because the order in which the simulator returns its rules does not matter here.
    std::sort(buttons.begin(), buttons.end());
    EXPECT_EQ(buttons, (std::vector<std::string>{"eventRules", "timers (Porch's)"}));
    // Two counts added up: the sum is 0 only if both are.
    EXPECT_EQ(simRulesWithComment("_vyrn_generic_event_Porch") + simRulesWithComment("_vyrn_event_trigger_Porch"), 0u);
}

// A timer named like a rule group: its rename and its delete leave the group's button alone.
TEST_P(TimerPages, RenameAndDeleteLeaveTheButtonOfARuleGroupOfTheSameName) {
    addGroup("Porch", {kDoor});
    ASSERT_EQ(get("/api/v1/?eventrules&create&id=Porch").status, 302);
    savePorch();
    ASSERT_EQ(get("/api/v1/?timers&create&id=Porch").status, 302);
    // The starting point is two buttons with one comment, one of the group and one of the timer.
    ASSERT_EQ(buttonModules("Porch"), (std::vector<std::string>{"eventRules", "timers"}));

    ASSERT_EQ(post("timer_name=Garden&timer_name_old=Porch&min=2&timer_start=Doors").status, 200);
    // The timer's button went to the new name; the group's stayed where it was.
    EXPECT_EQ(buttonModules("Porch"), std::vector<std::string>{"eventRules"});
    EXPECT_EQ(buttonModules("Garden"), std::vector<std::string>{"timers"});

    // The rename freed the name, so this makes a second timer called Porch next to Garden. The
    // delete below is then checked against the group's button and another timer's at once.
    ASSERT_EQ(post("timer_name=Porch&timer_name_old=&min=1&timer_start=Doors").status, 200);
    ASSERT_EQ(get("/api/v1/?timers&create&id=Porch").status, 302);
    ASSERT_EQ(get("/timers.html?delete&id=Porch").status, 302);
    EXPECT_EQ(buttonModules("Porch"), std::vector<std::string>{"eventRules"});
    EXPECT_EQ(buttonModules("Garden"), std::vector<std::string>{"timers"});
}

TEST_P(TimerPages, DeleteRemovesTheTimerItsTargetsAndItsVmsRules) {
    savePorch();
    db::dbExec(database(),
               "INSERT INTO scheduleTarget (scheduleId, targetType, targetId) VALUES ('S1', 'timer', 'Porch')");
    get("/api/v1/?timers&create&id=Porch");
    ASSERT_EQ(simRulesWithComment("_vyrn_event_trigger_Porch"), 1u);
    // Keeps the timer running, so that the last check can tell the stored timer from its queued
    // entries.
    queue(30, "Lights_stop", "Porch", true);
    const std::string target = "/timers.html?delete&id=Porch";

    // Creating the timer and its button sent requests of its own; they are cleared so that the
    // check below covers the refused deletes alone.
    sim_->clearRequests();
    // A visitor gets the same redirect as after a real delete, so the stored timers and the
    // simulator's requests have to show that nothing happened.
    auto anonymous = send("GET", target);
    EXPECT_EQ(anonymous.status, 302);
    EXPECT_EQ(anonymous.header("Location"), "/timers.html");
    // A valid login on a loopback connection is not enough when the browser says the request comes
    // from another site. This matters because the delete is a plain link.
    auto crossSite =
        send("GET", target, {}, token_, kLoopbackPeer, {{"Host", "127.0.0.1:8080"}, {"Sec-Fetch-Site", "cross-site"}});
    EXPECT_EQ(crossSite.status, 403);
    EXPECT_TRUE(sim_->requests().empty());
    EXPECT_EQ(timers().size(), 1u) << "no login or another site's page: no delete";

    {
        // The block ends this capture before the one for the real delete is made.
        testing::LogCapture log;
        auto nameless = get("/timers.html?delete&id=");
        EXPECT_EQ(nameless.status, 302);
        EXPECT_EQ(nameless.header("Location"), "/timers.html");
        EXPECT_TRUE(log.contains("msg=\"No timer ID provided for deletion\""));
    }
    EXPECT_EQ(timers().size(), 1u);

    testing::LogCapture log;
    auto deleted = get(target);
    EXPECT_EQ(deleted.status, 302);
    EXPECT_EQ(deleted.header("Location"), "/timers.html");
    EXPECT_TRUE(log.contains("msg=\"Deleted timer\" timerId=Porch"));
    EXPECT_TRUE(timers().empty());
    // The only target stored was the timer's own, so no row may be left.
    EXPECT_EQ(queryText("SELECT COUNT(*) FROM scheduleTarget"), "0");
    EXPECT_EQ(simRulesWithComment("_vyrn_generic_event_Porch"), 0u);
    EXPECT_EQ(simRulesWithComment("_vyrn_event_trigger_Porch"), 0u);
    // Whether a timer runs depends on the queue, not on the database: the entry with counter 30 is
    // still there.
    EXPECT_TRUE(engine().isRunning("Porch")) << "its queued entries are still carried out";
}

// A form answers with its page: a POST to the delete link's address saves and shows the list, and
// deletes nothing (the delete is a link of its own, under its own route).
TEST_P(TimerPages, AFormPostedToTheDeleteAddressOnlySaves) {
    savePorch();
    auto reply = send("POST", "/timers.html?delete&id=Porch", "timer_name=Gate&sec=5", token_);
    // The status tells the two routes apart: the delete link answers 302, a saved form 200 with
    // the list.
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.header("Location"), "");
    EXPECT_TRUE(has(reply.body, "Timer Actions")) << "the list";
    // Gate was saved later but comes first, so the timers are read in name order.
    EXPECT_EQ(timers(), (std::vector<std::string>{"Gate 0:0:5 -", "Porch 0:1:30 R Lights:1/1 Doors:0/1"}));
}

TEST_P(TimerPages, InvalidFormsGoBackWithTheMessageAndStoreNothing) {
    savePorch();
    // The common endings of the messages, encoded as they stand in the Location header.
    const std::string letters = "%20can%20only%20contain%20letters%2C%20numbers%2C%20underscores%2C%20and%20hyphens";
    const std::string whole = "%20must%20be%20a%20whole%20number%20from%200%20to%20999999999";
    struct Case {
        std::string body;
        std::string location;
    };
    // A form with an old name goes back to the edit form, one without to the new form. Just one
    // error is reported, and the order of the checks decides which: the first case also has hr=-1
    // but names the timer name, and the fifth has a bad group as well but names the hours. The
    // limit is 999999999, so 1000000000 is the first number too large. A plus sign in a form
    // stands for a space.
    const Case cases[] = {
        {"timer_name=Back+porch&timer_name_old=Porch&hr=-1",
         "/timers.html?edit&name=Porch&error=Timer%20name%20cannot%20contain%20spaces"},
        {"timer_name=N%C3%A4cht&timer_name_old=", "/timers.html?new&error=Timer%20name" + letters},
        {"timer_name=Porch&timer_name_old=Porch&timer_start=Late+night",
         "/timers.html?edit&name=Porch&error=Rule%20group%20name%20cannot%20contain%20spaces"},
        {"timer_name=Porch&timer_name_old=Porch&timer_stop=Doors&timer_stop=a.b",
         "/timers.html?edit&name=Porch&error=Rule%20group%20name" + letters},
        {"timer_name=Porch&timer_name_old=Porch&hr=-1&timer_start=a.b",
         "/timers.html?edit&name=Porch&error=Hours" + whole},
        {"timer_name=Other&hr=abc", "/timers.html?new&error=Hours" + whole},
        {"timer_name=Other&min=1.5", "/timers.html?new&error=Minutes" + whole},
        {"timer_name=Other&sec=1000000000", "/timers.html?new&error=Seconds" + whole},
        // A forged old name cannot add parameters to the way back.
        {"timer_name=a+b&timer_name_old=x%26error%3Dother",
         "/timers.html?edit&name=x%26error%3Dother&error=Timer%20name%20cannot%20contain%20spaces"},
    };
    // savePorch() has already sent requests to the VMS; without this the check for none would
    // fail.
    sim_->clearRequests();
    for (const auto& c : cases) {
        auto reply = post(c.body);
        EXPECT_EQ(reply.status, 302) << c.body;
        EXPECT_EQ(reply.header("Location"), c.location) << c.body;
    }
    EXPECT_EQ(timers(), (std::vector<std::string>{"Porch 0:1:30 R Lights:1/1 Doors:0/1"})) << "nothing stored";
    EXPECT_TRUE(sim_->requests().empty()) << "nothing sent to the VMS";

    // Follows the redirect as a browser would: the message is decoded and shown, and the form
    // holds the stored timer, not the refused input. The indexes 0 and 5 (hr=abc) depend on the
    // order of the table.
    auto form = get(cases[0].location);
    EXPECT_TRUE(has(form.body, "Error:</strong> Timer name cannot contain spaces"));
    EXPECT_TRUE(has(form.body, "name=\"timer_name_old\" value=\"Porch\""));
    auto newForm = get(cases[5].location);
    EXPECT_TRUE(has(newForm.body, "Error:</strong> Hours must be a whole number from 0 to 999999999"));
    EXPECT_TRUE(has(newForm.body, "name=\"timer_name\" value=\"New_Timer\""));

    // "%zz" is no valid percent encoding, so the form cannot be read at all. There is no field to
    // name in a message, and the answer is 400 instead of a redirect.
    auto unreadable = post("timer_name=%zz");
    EXPECT_EQ(unreadable.status, 400);
    EXPECT_TRUE(unreadable.body.empty());
}

TEST_P(TimerPages, WithoutLoginNothingChanges) {
    savePorch();
    sim_->clearRequests();
    struct Request {
        const char* method;
        std::string target;
        std::string body;
    };
    const Request requests[] = {
        {"POST", "/timers.html", "timer_name=Other&sec=5&timer_start=Doors"},
        {"POST", "/timers.html", "timer_name=Garden&timer_name_old=Porch"},
        {"POST", "/timers.html", "timer_name=bad+name"},
        {"GET", "/timers.html?delete&id=Porch", ""},
        {"GET", "/timers.html", ""},
        {"GET", "/timers.html?new", ""},
        {"GET", "/timers.html?edit&name=Porch", ""},
        {"GET", "/timer-status.html", ""},
    };
    // Gives the status page something to hide: without an entry in the queue, the check for
    // "Porch" would pass there in any case.
    queue(5, "Doors", "Porch", false);
    for (const auto& r : requests) {
        auto reply = send(r.method, r.target, r.body);
        // The delete link has no page of its own and redirects, so the checks of the login page do
        // not apply. That Porch is still there is checked after the loop.
        if (r.target == "/timers.html?delete&id=Porch") {
            EXPECT_EQ(reply.status, 302);
            continue;
        }
        EXPECT_EQ(reply.status, 200) << r.method << " " << r.target;
        EXPECT_TRUE(has(reply.body, "Please Login")) << r.target;
        EXPECT_TRUE(has(reply.body, r.target == "/timer-status.html" ? "to view timer status" : "to manage timers"));
        EXPECT_FALSE(has(reply.body, "Porch")) << "no timer data for a visitor: " << r.target;
        EXPECT_FALSE(has(reply.body, "window.location.reload()")) << "no reloads for a visitor: " << r.target;
    }
    EXPECT_TRUE(sim_->requests().empty()) << "not one VMS request";
    EXPECT_EQ(timers(), (std::vector<std::string>{"Porch 0:1:30 R Lights:1/1 Doors:0/1"}));
}

TEST_P(TimerPages, StatusPageShowsTheQueueAndTheNewestRecentActions) {
    auto empty = get("/timer-status.html");
    ASSERT_EQ(empty.status, 200);
    EXPECT_TRUE(has(empty.body, "Queued Events: 0"));
    EXPECT_TRUE(has(empty.body, "No timer events in queue"));
    EXPECT_TRUE(has(empty.body, "window.location.reload(); }, 5000)"));

    // No timer is stored in this test, so the rows can only come from the queue. The three entries
    // cover a counter of 0, a running countdown and an entry without a timer name, as the raw
    // queue request makes them.
    queue(0, "Lights", "Hall", true);
    queue(42, "Lights_stop", "Hall", true);
    queue(7, "Doors", "", false);

    db::createSetting(database(), "recentActionsLogging", "true");
    // Room for 30 keeps all 25 entries, so the cut to 20 has to be made by the page and not by the
    // log.
    recentActions().setCapacity(30);
    for (int i = 0; i < 25; ++i) {
        std::string n = (i < 10 ? "0" : "") + std::to_string(i);
        // Every fifth entry failed; entry 24 applied no group.
        recentActions().add("Timer" + n, "Apply Rule Group", i == 24 ? "" : "Group" + n, i % 5 != 0);
    }
    auto page = get("/timer-status.html");
    ASSERT_EQ(page.status, 200);
    const std::string& html = page.body;
    EXPECT_TRUE(has(html, "Queued Events: 3"));
    EXPECT_FALSE(has(html, "No timer events in queue"));

    // The queue's rows in queue order: timer, rule group, time remaining, retrigger, status.
    const std::string rows[] = {
        "<td>Hall</td>\n<td>Lights</td>\n<td><span class=\"badge text-bg-success\">Ready!</span></td>\n"
        "<td>Yes</td>\n<td>Ready to execute</td>",
        "<td>Hall</td>\n<td>Lights_stop</td>\n<td><span class=\"badge text-bg-danger\">42s</span></td>\n"
        "<td>Yes</td>\n<td>Counting down</td>",
        "<td></td>\n<td>Doors</td>\n<td><span class=\"badge text-bg-danger\">7s</span></td>\n"
        "<td>No</td>\n<td>Counting down</td>",
    };
    // Finding every row is not enough: its position must also lie behind the previous one's.
    std::size_t previous = 0;
    for (const auto& row : rows) {
        auto at = html.find(row);
        ASSERT_NE(at, std::string::npos) << row;
        EXPECT_GT(at, previous) << row;
        previous = at;
    }

    // The 20 newest actions, newest first; the 5 oldest are left out.
    ASSERT_TRUE(has(html, "Recent Actions"));
    previous = 0;
    // 24 down to 5 makes 20 entries. The name goes up while counting down would go back, so
    // growing positions prove that the newest comes first.
    for (int i = 24; i >= 5; --i) {
        std::string n = (i < 10 ? "0" : "") + std::to_string(i);
        auto at = html.find("<td>Timer" + n + "</td>");
        ASSERT_NE(at, std::string::npos) << n;
        EXPECT_GT(at, previous) << n;
        previous = at;
        // Cut at the end of the table row, so that a neighbour's badge cannot satisfy the checks
        // below. Of the entries shown, 5, 10, 15 and 20 have failed.
        std::string row = html.substr(at, html.find("</tr>", at) - at);
        EXPECT_TRUE(has(row, ">Apply Rule Group</span>")) << row;
        EXPECT_TRUE(has(row, i == 24 ? "<td>-</td>" : ">Group" + n + "</span>")) << row;
        EXPECT_TRUE(has(row, i % 5 != 0 ? ">Success</span>" : ">Failed</span>")) << row;
    }
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(has(html, "<td>Timer0" + std::to_string(i) + "</td>")) << i;
}

// Names stored by other means (an older release, the API) and queue entries show as text.
TEST_P(TimerPages, HostileValuesStayInert) {
    const std::string hostile = "<script>alert(1)</script>\"'&";
    // The form would refuse this name, so it is written to the table directly. It is bound as a
    // parameter because it contains quotes itself.
    auto insert = database().prepare("INSERT INTO timer (timerId, hr, min, sec, retrigger) VALUES (?, 0, 0, 1, 1)");
    ASSERT_TRUE(insert->bind(1, hostile).run().ok());
    // The same text serves as rule and timer name here and as all three texts of the recent action
    // below, so both pages have to escape it wherever they print it.
    queue(3, hostile, hostile, true);
    db::createSetting(database(), "recentActionsLogging", "true");
    recentActions().add(hostile, hostile, hostile, true);

    for (const char* target : {"/timers.html", "/timer-status.html"}) {
        auto page = get(target);
        ASSERT_EQ(page.status, 200) << target;
        EXPECT_FALSE(has(page.body, "<script>alert")) << target;
        // The last three characters of the name are a double quote, a single quote and an
        // ampersand. They are checked apart from the tag, as they matter inside attributes.
        EXPECT_FALSE(has(page.body, "\"'&")) << target;
        EXPECT_TRUE(has(page.body, "&lt;script&gt;alert(1)&lt;/script&gt;&quot;&#39;&amp;")) << target;
    }
    // In a link the name is one query value: its quote cannot end the attribute, nor its "&" add a
    // parameter.
    auto list = get("/timers.html");
    // Angle brackets, quotes and the ampersand are percent-encoded, while parentheses and the
    // slash may stand in a query as they are.
    EXPECT_TRUE(has(list.body, "href=\"/timers.html?edit&name=%3Cscript%3Ealert(1)%3C/script%3E%22%27%26\""));
}

// Each test runs once per version. The last argument makes the names of the runs, in which gtest
// does not accept dots.
INSTANTIATE_TEST_SUITE_P(Versions, TimerPages, ::testing::Values("5.1.5", "6.1.2", "6.2.0"), nx::versionTestName);

}  // namespace
}  // namespace vyrn::handlers
