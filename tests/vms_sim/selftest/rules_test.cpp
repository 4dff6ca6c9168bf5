// Both rule APIs: legacy partial saves and removal, modern create/PATCH/DELETE, the demo site,
// generic events.
#include <gtest/gtest.h>

#include <set>

#include "sim_harness.hpp"
#include "vms_sim/ids.hpp"

namespace vyrn::vms_sim::selftest {
namespace {

// The shape of a soft-trigger rule with an HTTP action as clients send it to ec2/saveEventRule.
const char* kLegacySoftTrigger = R"({
  "actionParams": "{\"durationMs\":5000,\"forced\":true,\"url\":\"http://127.0.0.1:8080/api/v1/?callback\",\"httpMethod\":\"POST\"}",
  "actionResourceIds": [],
  "actionType": "execHttpRequestAction",
  "aggregationPeriod": 0,
  "comment": "_vyrn_event_trigger_night",
  "disabled": false,
  "eventCondition": "{\"caption\":\"night\",\"description\":\"_bell_on\",\"eventType\":\"undefinedEvent\"}",
  "eventResourceIds": [],
  "eventState": "Undefined",
  "eventType": "softwareTriggerEvent",
  "id": "{88618778-52AF-4553-9BB8-C3831DCAF6BD}",
  "schedule": "ffffffffffffffffffffffffffffffffffffffffff"
})";

TEST(LegacyRules, PartialSaveChangesOnlyTheFieldsItNames) {
    SimHarness h(optionsFor("5.1.5"));
    // ASSERT ends the test here, because no later step can work without a running simulator.
    ASSERT_TRUE(h.started);
    std::string token = h.login();
    auto saved = h.request("POST", "/ec2/saveEventRule", kLegacySoftTrigger, token);
    ASSERT_EQ(saved.status, 200) << saved.body;
    // The ID was sent in capitals and comes back in lower case with its braces, the spelling this
    // API answers with.
    EXPECT_EQ(SimHarness::parse(saved).value("id", ""), "{88618778-52af-4553-9bb8-c3831dcaf6bd}");

    // The second save takes the proxied path and a bare lower-case ID, yet has to reach the rule
    // stored by the direct call with braces and capitals.
    auto disabled = h.request("POST", "/proxy/https-insecure/" + h.sim.serverId() + "/ec2/saveEventRule",
                              R"({"disabled":true,"id":"88618778-52af-4553-9bb8-c3831dcaf6bd"})", token);
    ASSERT_EQ(disabled.status, 200) << disabled.body;

    auto list = SimHarness::parse(h.request("GET", "/ec2/getEventRules", {}, token));
    // Still one rule: the partial save was merged into the stored one. A second entry would mean
    // the two ID spellings were taken for different rules. The ASSERT also guards the index below.
    ASSERT_EQ(list.size(), 1u);
    Json rule = list[0];
    Json sent = Json::parse(kLegacySoftTrigger);
    EXPECT_EQ(rule["disabled"], true);
    // actionParams and eventCondition are JSON held inside strings, so these comparisons are on
    // the text itself. Parsing and writing them anew could reorder keys and fail here.
    for (const char* kept : {"actionParams", "eventCondition", "comment", "actionType", "eventType", "schedule"}) {
        EXPECT_EQ(rule[kept], sent[kept]) << kept;
    }
    EXPECT_TRUE(rule["eventCondition"].is_string());
    // The fallback is the opposite of the expected value, so a rule that lacks "system" fails
    // instead of passing by default.
    EXPECT_EQ(rule.value("system", true), false);

    // Saving without an ID creates a rule with a fresh braced one; ?id= narrows the list.
    auto created = SimHarness::parse(h.request("POST", "/ec2/saveEventRule", R"({"comment":"second"})", token));
    std::string id = created.value("id", "");
    // 36 characters of UUID plus the two braces.
    ASSERT_EQ(id.size(), 38u);
    EXPECT_EQ(id.front(), '{');
    // substr(1, 36) drops the braces, so the filter gets a bare ID and the URL needs no escaping
    // for them.
    auto one = SimHarness::parse(h.request("GET", "/ec2/getEventRules?id=" + id.substr(1, 36), {}, token));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].value("comment", ""), "second");
    // The save named nothing but a comment, so this value was filled in by the simulator.
    EXPECT_EQ(one[0].value("eventState", ""), "Undefined");
}

// Each round saves the same rule again, since the round before removed it, and then removes it by
// another spelling: braced, bare, and braced with capitals.
TEST(LegacyRules, RemoveAcceptsAnySpellingOfTheId) {
    SimHarness h(optionsFor("6.0.3"));
    ASSERT_TRUE(h.started);
    std::string token = h.login();
    const std::string id = "88618778-52af-4553-9bb8-c3831dcaf6bd";
    for (const std::string& spelling : {"{" + id + "}", id, std::string("{88618778-52AF-4553-9BB8-C3831DCAF6BD}")}) {
        ASSERT_EQ(h.request("POST", "/ec2/saveEventRule", kLegacySoftTrigger, token).status, 200);
        auto removed = h.request("POST", "/ec2/removeEventRule", Json{{"id", spelling}}.dump(), token);
        EXPECT_EQ(removed.status, 200) << spelling;
        // The legacy API reports success in the body as well, with the error code as the string
        // "0" and not a number.
        EXPECT_EQ(SimHarness::parse(removed).value("error", ""), "0");
        EXPECT_TRUE(h.sim.rules().empty()) << spelling;
    }
    // The last round left no rules, so even a well-formed ID now finds nothing and the removal is
    // a 404, not a silent success.
    EXPECT_EQ(h.request("POST", "/ec2/removeEventRule", Json{{"id", id}}.dump(), token).status, 404);
}

// 6.1.0 and 6.1.1 take the legacy soft trigger clients make there, list it through both rule
// APIs and run it when pressed; rules-engine rules show in the legacy list too. From 6.1.2 on a
// legacy save is refused.
TEST(LegacyRules, SavedAt611BesideTheRulesEngine) {
    using namespace std::chrono_literals;
    SimHarness h(optionsFor("6.1.1"));
    ASSERT_TRUE(h.started);
    std::string token = h.login();
    // Starts and ends with a slash: request paths append "ec2/..." directly, and the full URL
    // below strips the leading slash because it adds its own after the port.
    const std::string proxy = "/proxy/https-insecure/" + h.sim.serverId() + "/";
    // The action is sent by the simulator itself, which holds no bearer token from this test, so
    // the login travels in the user:password part of the URL.
    const std::string eventUrl = "https://" + h.sim.adminName() + ":" + h.sim.adminPassword() +
                                 "@127.0.0.1:" + std::to_string(h.sim.port()) + "/" + proxy.substr(1) +
                                 "api/createEvent";
    // The line breaks and quotes have to survive two layers of escaping, once when actionParams is
    // dumped to a string and again when the whole rule is dumped.
    const std::string text = "{\n\"caption\": \"eventRules\",\n\"description\": \"night\"\n}";
    Json trigger = Json::parse(kLegacySoftTrigger);
    trigger["actionParams"] =
        Json{{"contentType", "application/json"}, {"url", eventUrl}, {"text", text}, {"httpMethod", "POST"}}.dump();
    // These fields are chosen so that the converted rule can be checked one by one: inputPortId
    // comes back as the trigger ID, and the braced instigator as a bare user ID.
    trigger["eventCondition"] =
        Json{{"caption", "night"},
             {"description", "_bell_on"},
             {"inputPortId", "0f6b3c2a-1d4e-4f5a-8b7c-9d0e1f2a3b4c"},
             {"metadata", {{"allusers", false}, {"instigators", {"{00000000-0000-0000-0000-100000000000}"}}}}}
            .dump();
    ASSERT_EQ(h.request("POST", proxy + "ec2/saveEventRule", trigger.dump(), token).status, 200);
    auto created =
        h.request("POST", "/rest/v4/events/rules",
                  R"({"event":{"type":"generic"},"action":{"type":"desktopNotification"},"comment":"modern"})", token);
    ASSERT_EQ(created.status, 200) << created.body;
    const std::string modernId = SimHarness::parse(created).value("id", "");

    auto legacyList = SimHarness::parse(h.request("GET", "/ec2/getEventRules", {}, token));
    // Both lists are read by position from here on: the legacy rule was saved first and is entry
    // 0, the rules-engine rule is entry 1.
    ASSERT_EQ(legacyList.size(), 2u);
    EXPECT_EQ(legacyList[0]["eventCondition"], trigger["eventCondition"]) << "kept as saved";
    // The modern API handed out a bare ID; the legacy list shows the same ID in braces.
    EXPECT_EQ(legacyList[1]["id"], "{" + modernId + "}");
    // Types are translated for the legacy list: "generic" becomes userDefinedEvent and
    // "desktopNotification" becomes showPopupAction.
    EXPECT_EQ(legacyList[1]["eventType"], "userDefinedEvent");
    EXPECT_EQ(legacyList[1]["actionType"], "showPopupAction");
    EXPECT_EQ(legacyList[1]["comment"], "modern");
    // Even for a rule that began as nested modern JSON, the legacy shape carries its parameters as
    // a string.
    EXPECT_TRUE(legacyList[1]["actionParams"].is_string());

    auto modernList = SimHarness::parse(h.request("GET", "/rest/v4/events/rules", {}, token));
    ASSERT_EQ(modernList.size(), 2u);
    Json converted = modernList[0];
    const std::string ruleId = "88618778-52af-4553-9bb8-c3831dcaf6bd";
    EXPECT_EQ(converted["id"], ruleId);
    EXPECT_EQ(converted["comment"], "_vyrn_event_trigger_night");
    // The flag is inverted between the APIs: "disabled": false in the saved rule reads as
    // "enabled": true here.
    EXPECT_EQ(converted["enabled"], true);
    // An empty array therefore means no time limit, not a rule that is never active.
    EXPECT_EQ(converted["schedule"], Json::array()) << "every hour is always";
    EXPECT_EQ(converted["event"]["type"], "softTrigger");
    // The caption turns into the trigger's name and the description into its icon.
    EXPECT_EQ(converted["event"]["triggerName"], "night");
    EXPECT_EQ(converted["event"]["triggerIcon"], "_bell_on");
    EXPECT_EQ(converted["event"]["triggerId"], "0f6b3c2a-1d4e-4f5a-8b7c-9d0e1f2a3b4c");
    // "allusers" maps to acceptAll, and the instigators map to ids with their braces removed.
    EXPECT_EQ(converted["event"]["users"],
              (Json{{"acceptAll", false}, {"ids", {"00000000-0000-0000-0000-100000000000"}}}));
    EXPECT_EQ(converted["action"]["type"], "http");
    EXPECT_EQ(converted["action"]["url"], eventUrl);
    // Equal to the original text, line breaks included, so both layers of escaping were undone
    // exactly once.
    EXPECT_EQ(converted["action"]["content"], text);
    EXPECT_EQ(modernList[1]["comment"], "modern");

    // Pressed, it runs as it does on 5.x: the server posts the generic event to itself.
    auto pressed = h.sim.pressSoftTrigger("night");
    ASSERT_TRUE(pressed.ok()) << pressed.error().text();
    // The press does not wait for the HTTP request to finish, so the recorded action may be read
    // only after this wait.
    ASSERT_TRUE(h.sim.waitForActions(1, 10s));
    EXPECT_EQ(h.sim.actions()[0].actionType, "execHttpRequestAction");
    EXPECT_EQ(h.sim.actions()[0].status, 200);
    ASSERT_EQ(h.sim.genericEvents().size(), 1u);
    // "night" is the description inside the posted text, which shows that the body arrived and was
    // parsed, not just that some request came in.
    EXPECT_EQ(h.sim.genericEvents()[0].description, "night");

    // All hours but Monday 07:00-09:00 (one bit per hour, most significant first).
    Json partial{{"id", ruleId}, {"schedule", "fe7f" + std::string(38, 'f')}};
    // "fe7f" is 1111 1110 0111 1111 in bits: hours 0 to 6 set, 7 and 8 clear, 9 onwards set. With
    // 38 more digits that makes 42, or 168 bits, one for each hour of a week.
    ASSERT_EQ(h.request("POST", "/ec2/saveEventRule", partial.dump(), token).status, 200);
    Json schedule = SimHarness::parse(h.request("GET", "/rest/v4/events/rules/" + ruleId, {}, token))["schedule"];
    // The gap splits Monday into two ranges and the other six days give one each, so 2 + 6 = 8.
    ASSERT_EQ(schedule.size(), 8u);
    // Times are seconds from midnight and the end is exclusive: 0 to 25200 covers hours 0 to 6,
    // and the next range runs from 32400 to 86400.
    EXPECT_EQ(schedule[0], (Json{{"dayOfWeek", 1}, {"startTime", 0}, {"endTime", 7 * 3600}}));
    EXPECT_EQ(schedule[1], (Json{{"dayOfWeek", 1}, {"startTime", 9 * 3600}, {"endTime", 24 * 3600}}));

    // Either API removes what the other wrote.
    EXPECT_EQ(h.request("POST", "/ec2/removeEventRule", Json{{"id", modernId}}.dump(), token).status, 200);
    // The rule was saved through the legacy API, while the one removed just above was created
    // through the modern one.
    EXPECT_EQ(h.request("DELETE", "/rest/v4/events/rules/" + ruleId, {}, token).status, 200);
    EXPECT_TRUE(h.sim.rules().empty());

    for (const char* later : {"6.1.2", "6.2.0"}) {
        SimHarness refusing(optionsFor(later));
        ASSERT_TRUE(refusing.started);
        // The same proxied path that 6.1.1 accepted above, so the version is what makes the
        // difference.
        std::string saveRule = "/proxy/https-insecure/" + refusing.sim.serverId() + "/ec2/saveEventRule";
        EXPECT_EQ(refusing.request("POST", saveRule, kLegacySoftTrigger, refusing.login()).status, 404) << later;
        // A refusal must also leave nothing behind; the status alone would not show a rule that
        // was stored anyway.
        EXPECT_TRUE(refusing.sim.rules().empty()) << later;
    }
}

TEST(ModernRules, CreatePatchAndDelete) {
    SimHarness h(optionsFor("6.1.3"));
    ASSERT_TRUE(h.started);
    std::string token = h.login();
    // The caption check is created without a value, which leaves a gap inside a nested object for
    // the PATCH below to fill.
    auto created = h.request("POST", "/rest/v4/events/rules", R"({
        "event": {"type": "generic", "source": {"checkType": "containsKeywords", "value": "_vyrn_event_trigger_"},
                  "caption": {"checkType": "containsKeywords"}},
        "action": {"type": "http", "method": "POST", "url": "http://127.0.0.1:8080/api/v1/?callback",
                   "content": "{}", "auth": {"authType": "authBasicAndDigest"}},
        "enabled": true, "comment": "callback"})",
                             token);
    ASSERT_EQ(created.status, 200) << created.body;
    std::string id = SimHarness::parse(created).value("id", "");
    ASSERT_EQ(id.size(), 36u) << "bare id, no braces";

    // Names one top-level field and one two levels down. The checks that follow need a recursive
    // merge: replacing "event" as a whole would lose its source and the caption's checkType.
    auto patched = h.request("PATCH", "/rest/v4/events/rules/" + id,
                             R"({"enabled":false,"event":{"caption":{"value":"eventRules"}}})", token);
    ASSERT_EQ(patched.status, 200) << patched.body;
    // The path takes the ID in braces too, while the rule in the answer still carries it bare.
    Json rule = SimHarness::parse(h.request("GET", "/rest/v4/events/rules/{" + id + "}", {}, token));
    EXPECT_EQ(rule["enabled"], false);
    EXPECT_EQ(rule["comment"], "callback");
    EXPECT_EQ(rule["action"]["url"], "http://127.0.0.1:8080/api/v1/?callback");
    EXPECT_EQ(rule["event"]["source"]["value"], "_vyrn_event_trigger_");
    EXPECT_EQ(rule["event"]["caption"], (Json{{"checkType", "containsKeywords"}, {"value", "eventRules"}}));
    EXPECT_EQ(rule["id"], id);

    // A client-chosen ID is kept; a rule without "enabled" comes out enabled.
    const std::string own = "3a4ad4ea-9269-4b1f-a7aa-2cec537d0248";
    auto withId = SimHarness::parse(h.request(
        "POST", "/rest/v4/events/rules",
        Json{{"id", own}, {"event", {{"type", "generic"}}}, {"action", {{"type", "desktopNotification"}}}}.dump(),
        token));
    EXPECT_EQ(withId.value("id", ""), own);
    // The fallback is false, so the field has to be present in the answer and true.
    EXPECT_EQ(withId.value("enabled", false), true);
    // An event without a type, and no action at all, is refused with 422. The rule count at the
    // end of the test shows that nothing was stored.
    EXPECT_EQ(h.request("POST", "/rest/v4/events/rules", R"({"event":{}})", token).status, 422);

    auto deleted = h.request("DELETE", "/rest/v4/events/rules/" + id, {}, token);
    EXPECT_EQ(deleted.status, 200);
    EXPECT_EQ(h.request("GET", "/rest/v4/events/rules/" + id, {}, token).status, 404);
    // PATCH on a deleted ID is refused and does not create the rule anew.
    EXPECT_EQ(h.request("PATCH", "/rest/v4/events/rules/" + id, R"({"enabled":true})", token).status, 404);
    // What remains is the rule with the client-chosen ID.
    EXPECT_EQ(h.sim.rules().size(), 1u);
}

TEST(ModernRules, DeleteAnswers204WhenConfiguredTo) {
    SimOptions options = optionsFor("6.2.0");
    // Has to be set before the harness is built from these options. The test above shows the
    // default answer, 200.
    options.modernDeleteNoContent = true;
    SimHarness h(options);
    ASSERT_TRUE(h.started);
    // Puts the rule in directly, without HTTP, so the DELETE is the one rule request here.
    auto id = h.sim.addRule(Json{{"event", {{"type", "generic"}}}, {"action", {{"type", "http"}}}});
    ASSERT_TRUE(id.ok());
    auto deleted = h.request("DELETE", "/rest/v4/events/rules/" + *id, {}, h.login());
    EXPECT_EQ(deleted.status, 204);
    EXPECT_TRUE(deleted.body.empty());
}

// What the demo site's rules look like through each rule API, counted the same way.
struct DemoCensus {
    std::set<std::string> ids;  // canonical
    int disabled = 0;
    int uncommented = 0;
    int oddlySpelledIds = 0;  // braces or capitals where the API would not write them
};

// Reads the seeded site once through each rule API and takes the same counts from both. The
// spellings differ between the shapes, so IDs are compared in canonical form.
TEST(DemoRules, ARealisticSiteInTheShapeOfTheVersionsRuleApi) {
    SimOptions legacy = optionsFor("5.1.5");
    legacy.seedDemo = true;
    SimHarness old(legacy);
    ASSERT_TRUE(old.started);
    auto oldRules = SimHarness::parse(old.request("GET", "/ec2/getEventRules", {}, old.login()));
    DemoCensus oldCensus;
    for (const auto& rule : oldRules) {
        std::string id = rule["id"].get<std::string>();
        EXPECT_EQ(id.front(), '{') << id;
        // Two spellings of one ID fall together in the set, so a duplicate shows up below as a set
        // smaller than the list.
        oldCensus.ids.insert(canonicalId(id));
        // A bool adds 0 or 1 to the count.
        oldCensus.disabled += rule.value("disabled", false);
        // The fallback "x" keeps a rule with no comment field out of the count; an empty string is
        // what gets counted.
        oldCensus.uncommented += rule.value("comment", "x").empty();
        // The usual legacy spelling is the canonical ID in braces, so an ID with capitals counts
        // as odd even though it has its braces.
        oldCensus.oddlySpelledIds += id != "{" + canonicalId(id) + "}";
        EXPECT_TRUE(rule["actionParams"].is_string());
        // With exceptions turned off, parse returns a discarded value for broken JSON, so a bad
        // rule fails this check instead of ending the test with a throw.
        EXPECT_FALSE(Json::parse(rule["eventCondition"].get<std::string>(), nullptr, false).is_discarded());
        EXPECT_FALSE(rule.value("eventType", "").empty());
    }
    EXPECT_GE(oldRules.size(), 30u);
    EXPECT_LE(oldRules.size(), 40u);
    EXPECT_EQ(oldCensus.ids.size(), oldRules.size()) << "IDs are unique";
    EXPECT_GE(oldCensus.disabled, 2);
    EXPECT_GE(oldCensus.uncommented, 2);
    EXPECT_GE(oldCensus.oddlySpelledIds, 2);

    SimOptions modern = optionsFor("6.2.0");
    modern.seedDemo = true;
    SimHarness now(modern);
    ASSERT_TRUE(now.started);
    auto rules = SimHarness::parse(now.request("GET", "/rest/v4/events/rules", {}, now.login()));
    DemoCensus census;
    for (const auto& rule : rules) {
        std::string id = rule["id"].get<std::string>();
        census.ids.insert(canonicalId(id));
        // Inverted to match the legacy "disabled" count; a rule without the field counts as
        // enabled.
        census.disabled += !rule.value("enabled", true);
        census.uncommented += rule.value("comment", "x").empty();
        // Bare is the normal form here, so braces count as odd, unlike in the legacy census.
        census.oddlySpelledIds += id != canonicalId(id);
        EXPECT_FALSE(rule["event"].value("type", "").empty());
        EXPECT_FALSE(rule["action"].value("type", "").empty());
    }
    // Sets are sorted, so the two APIs may list the rules in different orders.
    EXPECT_EQ(census.ids, oldCensus.ids) << "the same site in both shapes";
    EXPECT_EQ(census.disabled, oldCensus.disabled);
    EXPECT_EQ(census.uncommented, oldCensus.uncommented);
    EXPECT_GE(census.oddlySpelledIds, 2);
}

TEST(DemoRules, TheProgramsEventsFireNoneAndTheSitesOwnRulesRun) {
    using namespace std::chrono_literals;
    for (const char* version : {"5.1.5", "6.2.0"}) {
        // Adds the version to failure messages, which would otherwise not tell the two rounds
        // apart.
        SCOPED_TRACE(version);
        SimOptions options = optionsFor(version);
        options.seedDemo = true;
        SimHarness h(options);
        ASSERT_TRUE(h.started);
        std::string token = h.login();
        for (const char* event : {R"({"caption":"timer","description":"start","source":"_vyrn_generic_event_t1"})",
                                  R"({"caption":"schedule","description":"execute","source":"_vyrn_generic_event_s1"})",
                                  R"({"caption":"eventRules","description":"g1","source":"_vyrn_event_trigger_g1"})"}) {
            // An event that matches no rule is still accepted with 200, so the status says nothing
            // about whether a rule ran.
            EXPECT_EQ(h.request("POST", "/api/createEvent", event, token).status, 200);
        }
        // Without this wait the emptiness check could pass merely because an action had not been
        // recorded yet.
        ASSERT_TRUE(h.sim.waitForIdle(5s));
        EXPECT_TRUE(h.sim.actions().empty());

        EXPECT_EQ(
            h.request("POST", "/api/createEvent", R"({"caption":"badge refused","source":"AccessControl"})", token)
                .status,
            200);
        auto pressed = h.sim.pressSoftTrigger("Open gate");
        ASSERT_TRUE(pressed.ok()) << pressed.error().text();
        EXPECT_EQ(*pressed, 1);
        EXPECT_FALSE(h.sim.pressSoftTrigger("Closing").ok()) << "a disabled button";
        // Two are expected, one from the event and one from the button; the refused press adds
        // none.
        ASSERT_TRUE(h.sim.waitForActions(2, 10s));
        auto actions = h.sim.actions();
        // The event was posted before the press, so its action comes first. The button's action is
        // recorded as well, though its outcome is "unsupported".
        EXPECT_EQ(actions[0].outcome, "notified");
        EXPECT_EQ(actions[1].outcome, "unsupported");
        ASSERT_EQ(h.sim.notifications().size(), 1u);
        EXPECT_EQ(h.sim.notifications()[0].caption, "badge refused");
    }
}

TEST(GenericEvents, BothPathsAreRecorded) {
    SimHarness h(optionsFor("6.1.2"));
    ASSERT_TRUE(h.started);
    std::string token = h.login();
    EXPECT_EQ(h.request("POST", "/rest/v4/events/generic",
                        R"({"caption":"timer","description":"start","source":"_vyrn_generic_event_t1"})", token)
                  .status,
              200);
    // The legacy path also takes an event as a GET with query parameters. "+" has to decode to a
    // space, and %7B and %7D to braces, as the last two checks confirm.
    EXPECT_EQ(h.request("GET", "/api/createEvent?source=door&caption=opened+now&description=%7Bx%7D", {}, token).status,
              200);
    auto events = h.sim.genericEvents();
    ASSERT_EQ(events.size(), 2u);
    // Events are kept in order of arrival, and the path is recorded without its leading slash or
    // query.
    EXPECT_EQ(events[0].path, "rest/v4/events/generic");
    EXPECT_EQ(events[0].source, "_vyrn_generic_event_t1");
    EXPECT_EQ(events[0].caption, "timer");
    EXPECT_EQ(events[1].path, "api/createEvent");
    EXPECT_EQ(events[1].caption, "opened now");
    EXPECT_EQ(events[1].description, "{x}");
}

}  // namespace
}  // namespace vyrn::vms_sim::selftest
