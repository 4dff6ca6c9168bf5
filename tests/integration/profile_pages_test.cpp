// The rule-group pages and the rule-group half of the automation API: the request handler
// in-process, the simulator as the VMS, on the legacy and the modern rule API.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

#include "db/rule_groups.hpp"
#include "db/settings.hpp"
#include "integration/profile_pages_fixture.hpp"
#include "nx/soft_trigger_rules.hpp"
#include "nx/soft_triggers.hpp"
#include "platform/host_names.hpp"
#include "platform/log.hpp"
#include "platform/percent_encoding.hpp"
#include "support/log_capture.hpp"

namespace vyrn::handlers {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

// The new-group form is read before anything is stored, then the saved group is looked at through
// the list page and through its edit form. For a rule, rule_enable is the state the group would
// set and rule_include is whether the rule belongs to the group, so the two boxes are checked
// apart.
TEST_P(ProfilePages, NewFormOffersEveryRuleAndASaveIsListedWithItsStates) {
    auto form = get("/profiles.html?new");
    ASSERT_EQ(form.status, 200);
    EXPECT_NE(form.body.find("name=\"profile_name\" value=\"New_Rule\""), std::string::npos);
    // An empty profile_name_old marks a group that has no stored name yet. The edit form below
    // carries the stored name there, which lets a save be told from a rename.
    EXPECT_NE(form.body.find("name=\"profile_name_old\" value=\"\""), std::string::npos);
    for (const char* comment : {">Door<", ">Light<", ">Siren<"}) EXPECT_NE(form.body.find(comment), std::string::npos);
    // find gives the first position of a string, so this compares the order on the page: Door
    // comes before Light.
    EXPECT_LT(form.body.find(">Door<"), form.body.find(">Light<"));
    EXPECT_TRUE(checked(inputTag(form.body, "rule_enable", kLight))) << "Light is on in the VMS";
    EXPECT_FALSE(checked(inputTag(form.body, "rule_enable", kDoor)));
    // The state box of Light is prefilled from the VMS, but that alone does not make the rule a
    // member.
    EXPECT_FALSE(checked(inputTag(form.body, "rule_include", kLight)));

    saveNight();
    // A name without a single rule_include is a valid save: it stores a group with no members.
    auto list = post("/profiles.html", "profile_name=Empty");
    EXPECT_EQ(list.status, 200) << "the reply is the list itself, no redirect";
    EXPECT_EQ(list.header("Location"), "");
    // Night was saved first, so the expected order is not the order of saving.
    EXPECT_EQ(groupNames(), (std::vector<std::string>{"Empty", "Night"}));
    EXPECT_NE(list.body.find("href=\"/profiles.html?edit&name=Night\""), std::string::npos);
    EXPECT_NE(list.body.find("href=\"/api/v1/?eventrules&enable&id=Night\""), std::string::npos);
    EXPECT_NE(list.body.find(">Door<"), std::string::npos);
    EXPECT_NE(list.body.find(">Siren<"), std::string::npos);
    EXPECT_EQ(list.body.find(">Light<"), std::string::npos) << "checked under State only, not included";

    // The edit form: members with their group states, the other rules as the VMS has them.
    auto edit = get("/profiles.html?edit&name=Night");
    ASSERT_EQ(edit.status, 200);
    EXPECT_NE(edit.body.find("name=\"profile_name_old\" value=\"Night\""), std::string::npos);
    struct Row {
        const char* id;
        bool state;
        bool include;
    };
    // Door is off in the VMS but on in the group, and the form shows it on: for a member the
    // group's state wins. Light is no member, so its checked state is the one from the VMS and not
    // the one sent along with the save.
    for (const Row& row : {Row{kDoor, true, true}, Row{kSiren, false, true}, Row{kLight, true, false}}) {
        std::string state = inputTag(edit.body, "rule_enable", row.id);
        std::string include = inputTag(edit.body, "rule_include", row.id);
        // A missing tag has to stop the test here, because an expectation of "not checked" proves
        // nothing about a box that is not on the page.
        ASSERT_FALSE(state.empty() || include.empty()) << row.id;
        EXPECT_EQ(checked(state), row.state) << state;
        EXPECT_EQ(checked(include), row.include) << include;
    }
    EXPECT_NE(edit.body.find("Delete Rule Group"), std::string::npos);
}

// The filter is sent once and kept as the rulePrefix setting, so the later GET of the form is
// narrowed without naming it again. The lower-case "door" finds the rule Door, so case does not
// matter.
TEST_P(ProfilePages, FilterNarrowsTheFormsAndAnEmptyOneClearsIt) {
    auto reply = post("/profiles.html", "rule_filter=door");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(db::getSetting(database(), "rulePrefix"), "door");
    EXPECT_NE(reply.body.find("placeholder=\"door\""), std::string::npos) << "the list with the new filter";
    EXPECT_TRUE(groupNames().empty()) << "a filter request saves no group";
    auto form = get("/profiles.html?new");
    EXPECT_NE(form.body.find(">Door<"), std::string::npos);
    EXPECT_EQ(form.body.find(">Siren<"), std::string::npos);

    // The parameter is present but has no value, which asks for the stored filter to be cleared.
    // Siren, hidden a moment ago, is then offered again.
    post("/profiles.html", "rule_filter=");
    EXPECT_EQ(db::getSetting(database(), "rulePrefix"), "");
    EXPECT_NE(get("/profiles.html?new").body.find(">Siren<"), std::string::npos);
}

// A save whose profile_name differs from profile_name_old is a rename. Besides the group itself it
// has to carry along the schedule targets, the timer links and the button rule in the VMS, all of
// which refer to the group by name.
TEST_P(ProfilePages, RenameMovesReferencesAndTheSoftTrigger) {
    saveNight();
    db::dbExec(database(),
               "INSERT INTO scheduleTarget (scheduleId, targetType, targetId) VALUES ('S1', 'rulegroup', 'Night')");
    // This row has the same targetId as the one before but belongs to a timer. An update that
    // matched on the name alone would change it too.
    db::dbExec(database(),
               "INSERT INTO scheduleTarget (scheduleId, targetType, targetId) VALUES ('S2', 'timer', 'Night')");
    db::dbExec(database(), "INSERT INTO timerRuleGroup (timerId, ruleGroup, start, stop) VALUES ('T1', 'Night', 1, 0)");
    auto create = get("/api/v1/?eventrules&create&id=Night");
    EXPECT_EQ(create.status, 302);
    EXPECT_EQ(create.header("Location"), "/profiles.html");
    // Without a button to start with, the later count of 0 under the old name would hold even if
    // the rename moved nothing.
    ASSERT_EQ(simRulesWithComment("_vyrn_event_trigger_Night"), 1u);

    auto renamed =
        post("/profiles.html", std::string("profile_name=Evening&profile_name_old=Night&rule_include=") + kLight);
    EXPECT_EQ(renamed.status, 200);
    EXPECT_EQ(groupNames(), (std::vector<std::string>{"Evening"}));
    // The rename also replaces the members with those in the request. Door and Siren were not
    // sent, so they are gone, and Light came without rule_enable, so it is stored as off.
    EXPECT_EQ(members("Evening"), (std::vector<std::string>{std::string(kLight) + ":off"}));
    EXPECT_EQ(queryText("SELECT scheduleId || '=' || targetId FROM scheduleTarget ORDER BY scheduleId"),
              "S1=Evening,S2=Night")
        << "only rule-group targets follow";
    // This table holds no target type; its ruleGroup column names a group in each row, so the name
    // alone decides what follows the rename.
    EXPECT_EQ(queryText("SELECT ruleGroup FROM timerRuleGroup"), "Evening");
    EXPECT_EQ(simRulesWithComment("_vyrn_event_trigger_Night"), 0u);
    EXPECT_EQ(simRulesWithComment("_vyrn_event_trigger_Evening"), 1u);
}

// A delete can come as a GET carrying the form's fields with delete=Delete, or as a POST whose
// delete value is the group's name. Both have to clear the group, and the first is also checked
// against its references and its button.
TEST_P(ProfilePages, DeleteRemovesTheGroupItsReferencesAndItsSoftTrigger) {
    saveNight();
    db::dbExec(database(),
               "INSERT INTO scheduleTarget (scheduleId, targetType, targetId) VALUES ('S1', 'rulegroup', 'Night')");
    db::dbExec(database(), "INSERT INTO timerRuleGroup (timerId, ruleGroup, start, stop) VALUES ('T1', 'Night', 1, 0)");
    get("/api/v1/?eventrules&create&id=Night");
    ASSERT_EQ(simRulesWithComment("_vyrn_event_trigger_Night"), 1u);
    // The link carries the fields of a complete save as well. The delete has to win over them, or
    // Night would be stored again with Door as its member.
    const std::string target = std::string("/profiles.html?profile_name=Night&profile_name_old=Night&rule_include=") +
                               kDoor + "&delete=Delete";

    // A refused delete answers 302 just as a successful one does, so the status cannot tell them
    // apart and the group list has to be read.
    auto anonymous = send("GET", target);
    EXPECT_EQ(anonymous.status, 302);
    EXPECT_EQ(groupNames(), (std::vector<std::string>{"Night"})) << "no login, no delete";

    // With delete=Delete the group is taken from profile_name, so an empty name leaves nothing to
    // delete. The reply is 400 but still carries the Location of the list.
    auto nameless = get("/profiles.html?profile_name=&delete=Delete");
    EXPECT_EQ(nameless.status, 400);
    EXPECT_EQ(nameless.header("Location"), "/profiles.html");

    auto deleted = get(target);
    EXPECT_EQ(deleted.status, 302);
    EXPECT_EQ(deleted.header("Location"), "/profiles.html");
    EXPECT_TRUE(groupNames().empty());
    // The tables held just the rows inserted above, so counting whole tables is enough to show
    // that the references went.
    EXPECT_EQ(queryText("SELECT COUNT(*) FROM scheduleTarget"), "0");
    EXPECT_EQ(queryText("SELECT COUNT(*) FROM timerRuleGroup"), "0");
    EXPECT_EQ(simRulesWithComment("_vyrn_event_trigger_Night"), 0u);

    // A POST that only names a group to delete deletes it and stores nothing under an empty name.
    saveNight();
    auto bare = post("/profiles.html", "delete=Night");
    EXPECT_EQ(bare.status, 200);
    EXPECT_TRUE(groupNames().empty());
    // Member rows live apart from the group, so the group list alone would not show rows left
    // behind for Night or written under an empty name.
    EXPECT_EQ(queryText("SELECT COUNT(*) FROM profileState"), "0");
}

// A rule group named like a timer: its rename and its delete leave the timer's button alone.
TEST_P(ProfilePages, RenameAndDeleteLeaveTheButtonOfATimerOfTheSameName) {
    // The timer's button is made through the same kind of link as the group's and carries the same
    // name. What tells the two apart is the module, so a rename or delete that looked at the name
    // alone would hit both.
    ASSERT_EQ(get("/api/v1/?timers&create&id=Night").status, 302);
    saveNight();
    ASSERT_EQ(get("/api/v1/?eventrules&create&id=Night").status, 302);
    ASSERT_EQ(buttonModules("Night"), (std::vector<std::string>{"eventRules", "timers"}));

    ASSERT_EQ(post("/profiles.html", std::string("profile_name=Evening&profile_name_old=Night&rule_include=") + kLight)
                  .status,
              200);
    // Night had two buttons; the one for eventRules moved to Evening and the one for timers
    // stayed.
    EXPECT_EQ(buttonModules("Night"), std::vector<std::string>{"timers"});
    EXPECT_EQ(buttonModules("Evening"), std::vector<std::string>{"eventRules"});

    // Evening still exists from the rename, so saving Night anew gives two groups. The delete
    // below must take Night and its button and leave Evening.
    saveNight();
    ASSERT_EQ(get("/api/v1/?eventrules&create&id=Night").status, 302);
    ASSERT_EQ(post("/profiles.html", "delete=Night").status, 200);
    EXPECT_EQ(groupNames(), std::vector<std::string>{"Evening"});
    EXPECT_EQ(buttonModules("Night"), std::vector<std::string>{"timers"});
}

// Renamed onto the name of another group: that group is replaced, and its button with it, so one
// button applies the group of that name. A timer's button of that name stays.
TEST_P(ProfilePages, RenameOntoAnotherGroupLeavesOneButtonForTheName) {
    saveNight();
    // The empty profile_name_old makes this a new group, so Evening exists with Siren as its
    // member before Night is renamed onto it.
    ASSERT_EQ(
        post("/profiles.html", std::string("profile_name=Evening&profile_name_old=&rule_include=") + kSiren).status,
        200);
    // This makes three buttons: one for each of the two groups and one for a timer called Evening.
    // After the rename two may remain, both named Evening but of different modules.
    for (const char* link : {"/api/v1/?eventrules&create&id=Night", "/api/v1/?eventrules&create&id=Evening",
                             "/api/v1/?timers&create&id=Evening"}) {
        ASSERT_EQ(get(link).status, 302) << link;
    }
    // The VMS id is noted before the rename, since the comment on the rule changes with the name
    // and could not identify the button afterwards.
    const std::string nightButton = rulesWithComment("_vyrn_event_trigger_Night").at(0).value("id", "");

    ASSERT_EQ(post("/profiles.html", std::string("profile_name=Evening&profile_name_old=Night&rule_include=") + kLight)
                  .status,
              200);
    EXPECT_EQ(groupNames(), std::vector<std::string>{"Evening"});
    // Evening's former group button is gone; otherwise eventRules would be listed twice.
    EXPECT_EQ(buttonModules("Evening"), (std::vector<std::string>{"eventRules", "timers"}));
    // Names and modules cannot show which group button survived, as both would look alike by now.
    // Finding Night's id among the Evening rules shows that its rule was updated in place and not
    // made anew.
    bool movedButtonKept = false;
    for (const auto& rule : rulesWithComment("_vyrn_event_trigger_Evening")) {
        movedButtonKept = movedButtonKept || rule.value("id", "") == nightButton;
    }
    EXPECT_TRUE(movedButtonKept) << "the renamed group's own button";
    EXPECT_EQ(simRulesWithComment("_vyrn_event_trigger_Night"), 0u);
}

// A refused name sends the browser back to the form it came from, with the message percent-encoded
// in the error parameter. A rename returns to the edit form of the stored name and a new group to
// the empty form.
TEST_P(ProfilePages, InvalidNameGoesBackToItsFormWithTheMessage) {
    saveNight();
    struct Case {
        std::string body;
        std::string location;
    };
    // In a form body + stands for a space, so the first name reads "Late night". The second
    // contains a letter outside ASCII, sent as the two UTF-8 bytes C3 A4. The split literal is
    // joined by the compiler, giving %2C for the comma.
    const Case cases[] = {
        {"profile_name=Late+night&profile_name_old=Night&rule_include=" + std::string(kLight),
         "/profiles.html?edit&name=Night&error=Rule%20group%20name%20cannot%20contain%20spaces"},
        {"profile_name=N%C3%A4cht&profile_name_old=",
         "/profiles.html?new&error=Rule%20group%20name%20can%20only%20contain%20letters%2C%20numbers%2C%20underscores%"
         "2C"
         "%20and%20hyphens"},
    };
    for (const auto& c : cases) {
        auto reply = post("/profiles.html", c.body);
        EXPECT_EQ(reply.status, 302);
        EXPECT_EQ(reply.header("Location"), c.location);
    }
    EXPECT_EQ(groupNames(), (std::vector<std::string>{"Night"}));
    EXPECT_EQ(members("Night").size(), 2u) << "the group is untouched";

    // Following the redirect shows that the message is decoded again and that profile_name_old
    // still says Night, so a corrected name would still be taken as a rename.
    auto form = get(cases[0].location);
    EXPECT_NE(form.body.find("Error:</strong> Rule group name cannot contain spaces"), std::string::npos);
    EXPECT_NE(form.body.find("name=\"profile_name_old\" value=\"Night\""), std::string::npos);
}

TEST_P(ProfilePages, WithoutLoginNothingChanges) {
    saveNight();
    // Saving Night talked to the VMS. Clearing the record here makes the check at the end cover
    // just the requests sent without a login.
    sim_->clearRequests();
    // One body asks for a save, a delete and a new filter at once, so the checks at the end cover
    // all three.
    const std::string save = std::string("profile_name=Other&rule_include=") + kLight + "&delete=Night&rule_filter=x";
    auto reply = send("POST", "/profiles.html", save);
    // The page answers 200 with a login notice and the API links answer 302 to the list. Neither
    // status shows whether something was changed, so groups, setting and VMS requests are checked
    // below.
    EXPECT_EQ(reply.status, 200);
    EXPECT_NE(reply.body.find("Please Login"), std::string::npos);
    for (const char* target : {"/api/v1/?eventrules&create&id=Night", "/api/v1/?eventrules&enable&id=Night"}) {
        auto api = send("GET", target);
        EXPECT_EQ(api.status, 302);
        EXPECT_EQ(api.header("Location"), "/profiles.html");
    }
    auto form = send("GET", "/profiles.html?new");
    EXPECT_NE(form.body.find("Please Login"), std::string::npos);

    EXPECT_TRUE(sim_->requests().empty()) << "not one VMS request";
    EXPECT_EQ(groupNames(), (std::vector<std::string>{"Night"}));
    EXPECT_EQ(db::getSetting(database(), "rulePrefix"), "");
}

// The expected writes are built once and compared with both ways of applying a group, so the link
// and the callback have to send the same changes: Door on, then Siren off. Light is no member and
// must not appear.
TEST_P(ProfilePages, ApplyLinkAndCallbackSendOneStateChangePerMemberInOrder) {
    saveNight();
    const auto expected = stateChanges({{kDoor, true}, {kSiren, false}});

    sim_->clearRequests();
    auto apply = get("/api/v1/?eventrules&enable&id=Night");
    EXPECT_EQ(apply.status, 302);
    EXPECT_EQ(ruleWrites(), expected);

    sim_->clearRequests();
    testing::LogCapture log;
    // The line breaks and indentation are part of the test: the body has to be read as JSON and
    // not matched as fixed text. No session token goes with it, unlike with the link.
    const std::string body = "{\n   \"module\": \"eventRules\",\n   \"name_action\": \"Night\"\n}";
    auto callback = send("POST", "/api/v1/?callback", body);
    EXPECT_EQ(callback.status, 200);
    EXPECT_TRUE(callback.body.empty());
    EXPECT_EQ(ruleWrites(), expected);
    EXPECT_TRUE(log.contains("msg=\"POST callback received from Nx Server\" requestURI=/api/v1/?callback"));
}

// Two kinds of refusal are covered: a peer that is not loopback gets 403, while a body from
// loopback that names nothing to apply gets 200 and is passed over.
TEST_P(ProfilePages, CallbacksThatChangeNothing) {
    saveNight();
    struct Case {
        const char* name;
        std::string body;
        std::string peer;
        int status;
    };
    const std::string good = R"({"module":"eventRules","name_action":"Night"})";
    // The cut body lacks its closing brace, so it is no longer valid JSON although both values are
    // there. "EventRules" shows that the module is compared with its case.
    const Case cases[] = {
        {"foreign peer", good, "192.0.2.7:5000", 403},
        {"foreign IPv6 peer", good, "2001:db8::7:5000", 403},
        {"not JSON", "module=eventRules&name_action=Night", kLoopbackPeer, 200},
        {"cut short", good.substr(0, good.size() - 1), kLoopbackPeer, 200},
        {"module in other case", R"({"module":"EventRules","name_action":"Night"})", kLoopbackPeer, 200},
        {"timers", R"({"module":"timers","name_action":"Night"})", kLoopbackPeer, 200},
        {"unknown group", R"({"module":"eventRules","name_action":"Nobody"})", kLoopbackPeer, 200},
    };
    for (const auto& c : cases) {
        sim_->clearRequests();
        auto reply = send("POST", "/api/v1/?callback", c.body, {}, c.peer);
        EXPECT_EQ(reply.status, c.status) << c.name;
        EXPECT_TRUE(ruleWrites().empty()) << c.name;
    }
    sim_->clearRequests();
    // A session token does not replace the loopback peer: the same address is refused with 403
    // even when logged in, and for GET as well as POST.
    auto getCallback = send("GET", "/api/v1/?callback", {}, token_, "192.0.2.7:5000");
    EXPECT_EQ(getCallback.status, 403);
    EXPECT_TRUE(ruleWrites().empty());
}

// With the VMS down the edit form shows the members as last read, says so, and a save of what it
// shows keeps every member, even one the rule table has lost.
TEST_P(ProfilePages, EditFormWhileTheVmsIsDownKeepsTheMembers) {
    saveNight();
    // The group's link to Siren stays while the rule's own row goes, which leaves a member that
    // has an ID but no name to show.
    db::dbExec(database(), std::string("DELETE FROM rule WHERE ID = '") + kSiren + "'");
    // With 300 ms, calls to the simulator give up quickly while it is down.
    nx::setNxTimeouts({std::chrono::milliseconds(300), std::chrono::milliseconds(300)});
    sim_->setDown(true);

    auto edit = get("/profiles.html?edit&name=Night");
    ASSERT_EQ(edit.status, 200);
    EXPECT_NE(edit.body.find("could not be read from the VMS"), std::string::npos);
    EXPECT_TRUE(checked(inputTag(edit.body, "rule_include", kDoor)));
    EXPECT_TRUE(checked(inputTag(edit.body, "rule_enable", kDoor)));
    EXPECT_TRUE(checked(inputTag(edit.body, "rule_include", kSiren))) << "shown by its ID";
    EXPECT_FALSE(checked(inputTag(edit.body, "rule_enable", kSiren)));
    EXPECT_FALSE(inputTag(edit.body, "rule_include", kLight).empty()) << "the other rules as last read";

    // This sends back what the form showed: both members included, and rule_enable for Door alone.
    // The VMS is still down during the save, so Siren cannot be confirmed there or in the rule
    // table.
    post("/profiles.html", std::string("profile_name=Night&profile_name_old=Night&rule_include=") + kDoor +
                               "&rule_enable=" + kDoor + "&rule_include=" + kSiren);
    sim_->setDown(false);
    // The links are read by rule ID because Siren has no row in the rule table at this point.
    auto links = db::getProfileLinks(database(), "Night");
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].RuleID + ":" + std::to_string(links[0].Enable), std::string(kDoor) + ":1");
    EXPECT_EQ(links[1].RuleID + ":" + std::to_string(links[1].Enable), std::string(kSiren) + ":0");

    // Once the VMS answers, the member is found again; an ID nobody knows is still not stored.
    get("/profiles.html?edit&name=Night");
    EXPECT_EQ(members("Night").size(), 2u);
    // Now the VMS can answer for the rules, so the unknown ID is dropped. A save replaces the
    // members, and with nothing valid sent the group ends up empty.
    post("/profiles.html",
         "profile_name=Night&profile_name_old=Night&rule_include=0000dead-0000-4000-8000-000000000000");
    EXPECT_TRUE(db::getProfileLinks(database(), "Night").empty());
}

// A save that waits on a stalled VMS holds no lock the others need: another save, a page and a
// callback all finish while it still waits.
TEST_P(ProfilePages, ASaveWaitingOnTheVmsHoldsUpNothingElse) {
    saveNight();
    // This group is written straight to the database. It has no members, so applying it below has
    // no state change to send to the stalled VMS.
    db::Profile empty;
    empty.ProfileId = "Empty";
    db::createProfile(database(), empty);
    // The limit has to outlast the requests made below. If it ran out first, the rename would end
    // early and the wait_for check would fail.
    nx::setNxTimeouts({std::chrono::milliseconds(5000), std::chrono::milliseconds(5000)});
    sim_->setStall(true);
    // launch::async forces a thread of its own; a deferred call would not start until get(), and
    // nothing would be waiting during the checks.
    auto rename = std::async(std::launch::async, [this] {
        return post("/profiles.html", std::string("profile_name=Evening&profile_name_old=Night&rule_include=") + kDoor);
    });
    // The rename is with the VMS once the simulator has its first request.
    for (int i = 0; i < 200 && sim_->requests().empty(); ++i) std::this_thread::sleep_for(10ms);
    // The loop above polls for at most 200 times 10 ms, about 2 seconds. If the rename had not
    // reached the VMS by then, the checks below would say nothing about waiting.
    ASSERT_FALSE(sim_->requests().empty());

    auto other = post("/profiles.html", std::string("profile_name=Other&rule_include=") + kLight);
    EXPECT_EQ(other.status, 200);
    EXPECT_EQ(get("/index.html").status, 200);
    EXPECT_EQ(send("POST", "/api/v1/?callback", R"({"module":"eventRules","name_action":"Empty"})").status, 200);
    // A wait of zero seconds just asks for the state, and timeout means the rename is still
    // running. Asked before the requests above, it would not prove that they finished during the
    // wait.
    EXPECT_EQ(rename.wait_for(0s), std::future_status::timeout) << "all of that while the rename still waits";
    EXPECT_EQ(members("Other"), (std::vector<std::string>{std::string(kLight) + ":off"}));

    // The stall has to end before get(), which blocks until the rename is done.
    sim_->setStall(false);
    EXPECT_EQ(rename.get().status, 200);
    EXPECT_EQ(members("Evening"), (std::vector<std::string>{std::string(kDoor) + ":off"}));
}

// The whole rule-group flow at DEBUG, with a service password that every escaping changes: no
// form of it, no bearer token and no session cookie appears in any record.
TEST_P(ProfilePages, NoSecretReachesTheDebugLog) {
    // A space can be written as + or as %20, and characters such as @, / and & are escaped too, so
    // the plain password and its escaped forms are different strings to search for.
    const std::string password = "p@ss w/rd+&=%x";
    sim_->addUser("service", password, true);
    db::createSetting(database(), "Username", "service");
    db::createSetting(database(), "Password", password);
    // The stored token is emptied and the confirmed ones are forgotten, so the program has to
    // obtain a new bearer token while the log is being captured.
    db::createSetting(database(), "BearerToken", "");
    app().services().confirmedTokens.forgetAll();

    // Capturing starts before the login, so the request that carries the password is covered too.
    testing::LogCapture log(platform::LogLevel::Debug);
    // The fixture's session is replaced by that of the service user, which get and post use from
    // here on.
    token_ = cookieValue(send("POST", "/login.html", "username=service&password=p%40ss+w%2Frd%2B%26%3D%25x"));
    ASSERT_FALSE(token_.empty());
    saveNight();
    get("/api/v1/?eventrules&create&id=Night");
    get("/api/v1/?eventrules&enable&id=Night");
    send("POST", "/api/v1/?callback", R"({"module":"eventRules","name_action":"Night"})");
    // An unrouted POST logs its headers.
    send("POST", "/nowhere", "x=1", token_, kLoopbackPeer,
         {{"Authorization", "Bearer " + token_}, {"Proxy-Authorization", "Basic c2NneiixWDlnSHTm"}});
    post("/profiles.html", std::string("profile_name=Evening&profile_name_old=Night&rule_include=") + kLight);
    get("/profiles.html?profile_name=Evening&delete=Delete");
    get("/login.html?logout");

    // The token is read after the flow, because it was fetched during it. It must not be empty: an
    // empty string is found at position 0 of any line, so the search below would fail on all of
    // them.
    const std::string bearer = db::getSetting(database(), "BearerToken");
    ASSERT_FALSE(bearer.empty());
    // The search below passes trivially on an empty log, so a minimum number of records and two
    // known messages are required first.
    ASSERT_GT(log.lines().size(), 50u) << "the flow was logged at DEBUG";
    EXPECT_TRUE(log.contains("msg=\"Creating rule\""));
    EXPECT_TRUE(log.contains("msg=\"POST handler debug\""));
    // Besides the password in three spellings, this lists the Basic value sent in the
    // Proxy-Authorization header, the bearer token and the session cookie.
    const std::string secrets[] = {
        password, platform::queryEscape(password), platform::percentEncode(password), "c2NneiixWDlnSHTm", bearer,
        token_};
    for (const auto& line : log.lines()) {
        for (const auto& secret : secrets) EXPECT_EQ(line.find(secret), std::string::npos) << secret << " in " << line;
    }
}

// Another site's page in the administrator's browser: the browser adds the session cookie to the
// top-level GETs and marks every request with where it came from.
TEST_P(ProfilePages, CrossSiteRequestsChangeNothing) {
    saveNight();
    get("/api/v1/?eventrules&create&id=Night");
    // The button exists already when the rules are counted, so the total shows whether a refused
    // request added or removed a rule.
    const std::size_t simRules = sim_->rules().size();
    const std::vector<http::HttpHeader> host = {{"Host", "127.0.0.1:8080"}};
    // The three sets show the ways a request reveals its source: marked cross-site; same-site but
    // from port 9999 instead of 8080, which is another origin; and an Origin header alone, without
    // Sec-Fetch-Site.
    const std::vector<std::vector<http::HttpHeader>> foreign = {
        {{"Host", "127.0.0.1:8080"}, {"Sec-Fetch-Site", "cross-site"}},
        {{"Host", "127.0.0.1:8080"}, {"Sec-Fetch-Site", "same-site"}, {"Origin", "http://127.0.0.1:9999"}},
        {{"Host", "127.0.0.1:8080"}, {"Origin", "http://attacker.example"}},
    };
    struct Action {
        const char* method;
        std::string target;
        std::string body;
    };
    const Action actions[] = {
        {"POST", "/api/v1/?callback", R"({"module":"eventRules","name_action":"Night"})"},
        {"GET", "/api/v1/?eventrules&enable&id=Night", ""},
        {"GET", "/api/v1/?eventrules&create&id=Night", ""},
        {"GET", "/profiles.html?profile_name=Night&delete=Delete", ""},
        {"POST", "/profiles.html", std::string("profile_name=Night&rule_include=") + kLight},
        {"POST", "/profiles.html", "rule_filter=nothing"},
        {"POST", "/profiles.html", "check_rules=now"},
    };
    // Each of the 7 actions is sent with each of the 3 header sets, 21 requests in all. They carry
    // the session token and a loopback peer, so the headers are what gets them refused.
    for (const auto& headers : foreign) {
        for (const auto& action : actions) {
            sim_->clearRequests();
            // The capture is made anew for each request, so exactly one warning can be required of
            // it.
            testing::LogCapture log(platform::LogLevel::Warn);
            auto reply = send(action.method, action.target, action.body, token_, kLoopbackPeer, headers);
            EXPECT_EQ(reply.status, 403) << action.target;
            EXPECT_TRUE(sim_->requests().empty()) << action.target;
            EXPECT_EQ(log.lines().size(), 1u) << action.target;
            EXPECT_TRUE(log.contains("msg=\"Cross-site request refused\"")) << action.target;
        }
    }
    EXPECT_EQ(groupNames(), (std::vector<std::string>{"Night"}));
    EXPECT_EQ(members("Night").size(), 2u);
    EXPECT_EQ(db::getSetting(database(), "rulePrefix"), "");
    EXPECT_EQ(sim_->rules().size(), simRules);

    // The program's own pages and the VMS's callback (no browser headers) still act.
    sim_->clearRequests();
    // This is the counterpart to the loop: the same link with same-origin headers is carried out,
    // so the refusals above came from the headers and not from the link.
    auto own =
        send("GET", "/api/v1/?eventrules&enable&id=Night", {}, token_, kLoopbackPeer,
             {{"Host", "127.0.0.1:8080"}, {"Sec-Fetch-Site", "same-origin"}, {"Origin", "http://127.0.0.1:8080"}});
    EXPECT_EQ(own.status, 302);
    EXPECT_EQ(ruleWrites(), stateChanges({{kDoor, true}, {kSiren, false}}));
    sim_->clearRequests();
    send("POST", "/api/v1/?callback", R"({"module":"eventRules","name_action":"Night"})", {}, kLoopbackPeer, host);
    EXPECT_EQ(ruleWrites(), stateChanges({{kDoor, true}, {kSiren, false}}));
}

// A page whose name was re-pointed to 127.0.0.1 (DNS rebinding) is of the same origin as its own
// requests, so the browser sends them as the program's own pages send theirs; only the Host tells
// them apart. Anything that does not name the program clearly is refused before routing.
TEST_P(ProfilePages, RequestsNotNamingTheProgramAreRefusedBeforeRouting) {
    saveNight();
    const std::string callback = R"({"module":"eventRules","name_action":"Night"})";
    const std::size_t simRules = sim_->rules().size();
    const std::string unknown = "Bad Request: unknown host name";
    const std::string malformed = "Bad Request: malformed Host or target";
    struct Refused {
        std::vector<http::HttpHeader> headers;  // no Host at all when it names none
        std::string target;
        std::string answer;
    };
    // Names that merely contain an accepted one are refused: sub.localhost is not localhost, and
    // 127.0.0.1.nip.io is a name, not an address. Two Host headers are refused even when equal. In
    // the last two cases Host and target disagree, and it does not help that one of them is
    // acceptable.
    const std::vector<Refused> refused = {
        {{{"Host", "rebind.example:8080"}, {"Origin", "http://rebind.example:8080"}, {"Sec-Fetch-Site", "same-origin"}},
         "/api/v1/?callback",
         unknown},
        {{{"Host", "REBIND.example."}}, "/api/v1/?callback", unknown},
        {{{"Host", "sub.localhost:8080"}}, "/api/v1/?callback", unknown},
        {{{"Host", "127.0.0.1.nip.io:8080"}}, "/api/v1/?callback", unknown},
        {{}, "/api/v1/?callback", "Bad Request: no Host"},
        {{{"Host", ""}}, "/api/v1/?callback", "Bad Request: no Host"},
        {{{"Host", "127.0.0.1:8080"}, {"Host", "rebind.example:8080"}},
         "/api/v1/?callback",
         "Bad Request: more than one Host"},
        {{{"Host", "127.0.0.1:8080"}, {"Host", "127.0.0.1:8080"}},
         "/api/v1/?callback",
         "Bad Request: more than one Host"},
        {{{"Host", "127.0.0.1:8080@rebind.example"}}, "/api/v1/?callback", malformed},
        {{{"Host", "x\" injected=1"}}, "/api/v1/?callback", malformed},
        {{{"Host", "127.0.0.1:8080"}},
         "http://rebind.example:8080/api/v1/?callback",
         "Bad Request: target names another host"},
        {{{"Host", "rebind.example:8080"}},
         "http://127.0.0.1:8080/api/v1/?callback",
         "Bad Request: target names another host"},
    };
    for (const auto& c : refused) {
        // The request is put together by hand so that its headers are exactly those of the case,
        // down to none at all.
        http::HttpRequest request;
        request.method = "POST";
        request.target = c.target;
        request.body = callback;
        request.peerAddress = kLoopbackPeer;
        request.headers = c.headers;
        sim_->clearRequests();
        testing::LogCapture log(platform::LogLevel::Warn);
        http::HttpResponse reply;
        handle(reply, request);
        std::string hosts;
        for (const auto& h : c.headers) {
            if (h.name == "Host") hosts += (hosts.empty() ? "" : ", ") + h.value;
        }
        EXPECT_EQ(reply.status, 400) << hosts << " " << c.target;
        EXPECT_EQ(reply.body, c.answer) << hosts << " " << c.target;
        EXPECT_TRUE(sim_->requests().empty()) << hosts << " " << c.target;
        // This has to be an ASSERT, because the messages below read lines()[0].
        ASSERT_EQ(log.lines().size(), 1u) << hosts << " " << c.target;
        EXPECT_TRUE(log.contains("level=WARN msg=\"Request for another host refused\"")) << log.lines()[0];
        // The spaces around the field matter: the value must end where expected. Quoting keeps a
        // Host such as x" injected=1 inside the host field, so its second half cannot pass for a
        // field of its own.
        EXPECT_TRUE(log.contains(" host=" + platform::detail::quoteIfNeeded(hosts) + " ")) << log.lines()[0];
    }
    // Reading is refused too, whatever the route: a visitor page, the memory figures, a file.
    for (const char* target : {"/servers.html", "/memory-stats", "/css/vyrn.css", "/index.html"}) {
        auto reply = send("GET", target, {}, {}, kLoopbackPeer, {{"Host", "rebind.example:8080"}});
        EXPECT_EQ(reply.status, 400) << target;
        EXPECT_EQ(reply.body, unknown) << target;
    }
    EXPECT_EQ(members("Night").size(), 2u);
    EXPECT_EQ(sim_->rules().size(), simRules);

    // What names the program: localhost, any IP literal, the computer's own names, AllowedHosts.
    std::vector<std::vector<http::HttpHeader>> accepted = {
        {{"Host", "127.0.0.1:8080"}},
        {{"Host", "LocalHost.:8080"}},
        {{"Host", "[::1]:8080"}},
        {{"Host", "192.0.2.7:8080"}},
    };
    // These names differ from computer to computer, so they are asked for at run time.
    for (const auto& name : platform::machineHostNames()) accepted.push_back({{"Host", name + ":8080"}});
    // The setting is a comma-separated list, and the space after the comma is not part of the
    // name. Vyrn.Example:8080 matches vyrn.example, so case and port are left out of the
    // comparison.
    db::createSetting(database(), "AllowedHosts", "nvr-01, vyrn.example");
    accepted.push_back({{"Host", "Vyrn.Example:8080"}});
    for (const auto& headers : accepted) {
        sim_->clearRequests();
        auto reply = send("POST", "/api/v1/?callback", callback, {}, kLoopbackPeer, headers);
        EXPECT_EQ(reply.status, 200) << headers[0].value;
        EXPECT_EQ(ruleWrites(), stateChanges({{kDoor, true}, {kSiren, false}})) << headers[0].value;
    }
    // The absolute form naming the same host as Host.
    sim_->clearRequests();
    auto absolute = send("POST", "http://127.0.0.1:8080/api/v1/?callback", callback, {}, kLoopbackPeer,
                         {{"Host", "127.0.0.1:8080"}});
    EXPECT_EQ(absolute.status, 200);
    EXPECT_EQ(ruleWrites(), stateChanges({{kDoor, true}, {kSiren, false}}));
    // A name taken off the list is refused again at once.
    db::createSetting(database(), "AllowedHosts", "nvr-01");
    EXPECT_EQ(send("GET", "/index.html", {}, {}, kLoopbackPeer, {{"Host", "vyrn.example"}}).body, unknown);
}

// The tests above run once per VMS version, four times in all. GoogleTest allows no dots in the
// name of a parameterized test, so versionTestName supplies the suffix.
INSTANTIATE_TEST_SUITE_P(Versions, ProfilePages, ::testing::Values("5.1.5", "6.1.1", "6.1.2", "6.2.0"),
                         nx::versionTestName);

}  // namespace
}  // namespace vyrn::handlers
