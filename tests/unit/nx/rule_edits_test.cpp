// What a save writes back: a listed rule changed by an edit, byte for byte in each form.
#include "nx/rule_edits.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nx/json_codec.hpp"
#include "nx/soft_trigger_rules.hpp"
#include "platform/json_text.hpp"

namespace vyrn::nx {
namespace {

// A soft trigger moved from "Old" to "New", as a rename of a rule group does.
RuleEdit softTriggerMove() {
    RuleEdit edit;
    edit.comment = "_vyrn_event_trigger_New";
    edit.triggerName = "New";
    edit.actionEvent = softTriggerEventTexts("eventRules", "New");
    return edit;
}

// A notification rule carried from schedule S_1 to S_2.
RuleEdit notificationCarry() {
    RuleEdit edit;
    edit.comment = "_vyrn_generic_event_S_2";
    edit.eventCaption = "schedule";
    edit.eventSource = "_vyrn_generic_event_S_2";
    return edit;
}

EventRulesJson legacyRule(std::string condition, std::string params) {
    EventRulesJson rule;
    rule.ID = "{r1}";
    rule.Comment = "old comment";
    rule.EventType = "softwareTriggerEvent";
    rule.EventCondition = std::move(condition);
    rule.ActionParams = std::move(params);
    rule.Schedule = "ff";
    return rule;
}

TEST(RuleEdits, LegacyRuleChangesOnlyWhatTheEditNames) {
    const std::string condition =
        R"({"caption":"Old","description":"_bell_on","metadata":{"allusers":true},"resourceName":"src"})";
    const std::string params = R"({"url":"https://u:p@h/api/createEvent","text":"{\"caption\": \"x\"}"})";
    struct Case {
        const char* name;
        RuleEdit edit;
        std::string condition, params;          // as listed
        std::string wantCondition, wantParams;  // as saved
    };
    const std::vector<Case> cases = {
        {"soft trigger moved", softTriggerMove(), condition, params,
         R"({"caption":"New","description":"_bell_on","metadata":{"allusers":true},"resourceName":"src"})",
         R"({"url":"https://u:p@h/api/createEvent","text":"{\n\"caption\": \"eventRules\",\n\"description\": \"New\",)"
         R"(\n\"source\": \"_vyrn_event_trigger_New\"\n}"})"},
        {"notification carried", notificationCarry(), condition, params,
         R"({"caption":"schedule","description":"_bell_on","metadata":{"allusers":true},)"
         R"("resourceName":"_vyrn_generic_event_S_2"})",
         params},
        {"texts that do not decode are kept", softTriggerMove(), "{not json", "[1,2]", "{not json", "[1,2]"},
        {"empty texts stay empty", softTriggerMove(), "", "", "", ""},
        {"comment alone", RuleEdit{"just the comment", {}, {}, {}, {}}, condition, params, condition, params},
    };
    for (const auto& c : cases) {
        EventRulesJson want = legacyRule(c.wantCondition, c.wantParams);
        want.Comment = c.edit.comment;
        EXPECT_EQ(encodeJson(editedLegacyRule(legacyRule(c.condition, c.params), c.edit)), encodeJson(want)) << c.name;
    }
    // The nested texts as they go out, inside the outer rule.
    EXPECT_EQ(
        encodeJson(editedLegacyRule(legacyRule("", ""), notificationCarry())),
        R"({"comment":"_vyrn_generic_event_S_2","eventType":"softwareTriggerEvent","id":"{r1}","schedule":"ff"})");
}

TEST(RuleEdits, ModernRuleChangesOnlyWhatTheEditNames) {
    ModernEventRule listed;
    listed.ID = "r1";
    listed.Comment = "old comment";
    listed.Enabled = true;
    listed.Event.Type = "softTrigger";
    listed.Event.TriggerName = "Old";
    listed.Event.Caption.Value = "cap";
    listed.Event.Source.Value = "src";
    listed.Action.Type = "siteHttp";
    listed.Action.Content = "{\n  \"caption\": \"eventRules\"\n}";

    // A soft trigger writes only the fields of its types: the caption and source stay unwritten.
    EXPECT_EQ(
        encodeJson(editedModernRule(listed, softTriggerMove())),
        R"({"id":"r1","event":{"devices":{},"type":"softTrigger","triggerName":"New","users":{}},)"
        R"("action":{"type":"siteHttp","content":)" +
            platform::jsonQuote(R"({"caption":"eventRules","description":"New","source":"_vyrn_event_trigger_New"})") +
            R"(},"enabled":true,"comment":"_vyrn_event_trigger_New"})");

    ModernEventRule carried = editedModernRule(listed, notificationCarry());
    EXPECT_EQ(carried.Event.Caption.Value, "schedule");
    EXPECT_EQ(carried.Event.Source.Value, "_vyrn_generic_event_S_2");
    EXPECT_EQ(carried.Event.TriggerName, "Old");
    EXPECT_EQ(carried.Action.Content, listed.Action.Content);
    EXPECT_EQ(carried.Comment, "_vyrn_generic_event_S_2");

    listed.Action.Content.clear();
    EXPECT_EQ(editedModernRule(listed, softTriggerMove()).Action.Content, "") << "no content, none made";
}

}  // namespace
}  // namespace vyrn::nx
