// What a save writes back: a listed rule changed by an edit, byte for byte in each form.
#include "nx/rule_edits.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nx/json_codec.hpp"
#include "nx/notification_rules.hpp"
#include "nx/soft_trigger_rules.hpp"
#include "platform/json_text.hpp"

namespace vyrn::nx {
namespace {

// A soft trigger moved from "Old" to "New", as a rename of a rule group does.
RuleEdit moveToNew() { return softTriggerMove("New", "eventRules"); }

// A notification rule carried from schedule S_1 to S_2.
RuleEdit carryToS2() { return notificationCarry("schedule", "S_2"); }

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
        {"soft trigger moved", moveToNew(), condition, params,
         R"({"caption":"New","description":"_bell_on","metadata":{"allusers":true},"resourceName":"src"})",
         R"({"url":"https://u:p@h/api/createEvent","text":"{\n\"caption\": \"eventRules\",\n\"description\": \"New\",)"
         R"(\n\"source\": \"_vyrn_event_trigger_New\"\n}"})"},
        {"notification carried", carryToS2(), condition, params,
         R"({"caption":"schedule","description":"_bell_on","metadata":{"allusers":true},)"
         R"("resourceName":"_vyrn_generic_event_S_2"})",
         params},
        {"texts that do not decode are kept", moveToNew(), "{not json", "[1,2]", "{not json", "[1,2]"},
        {"empty texts stay empty", moveToNew(), "", "", "", ""},
        {"comment alone", RuleEdit{"just the comment", {}, {}, {}, {}}, condition, params, condition, params},
    };
    for (const auto& c : cases) {
        EventRulesJson want = legacyRule(c.wantCondition, c.wantParams);
        want.Comment = c.edit.comment;
        EXPECT_EQ(encodeJson(editedLegacyRule(legacyRule(c.condition, c.params), c.edit)), encodeJson(want)) << c.name;
    }
    // The nested texts as they go out, inside the outer rule.
    EXPECT_EQ(
        encodeJson(editedLegacyRule(legacyRule("", ""), carryToS2())),
        R"({"comment":"_vyrn_generic_event_S_2","eventType":"softwareTriggerEvent","id":"{r1}","schedule":"ff"})");
}

TEST(RuleEdits, TheProgramsTwoEdits) {
    const RuleEdit move = moveToNew();
    EXPECT_EQ(move.comment, "_vyrn_event_trigger_New");
    EXPECT_EQ(move.triggerName, "New");
    EXPECT_EQ(move.actionEvent, softTriggerEventTexts("eventRules", "New"));
    EXPECT_FALSE(move.eventCaption || move.eventSource);
    const RuleEdit carry = carryToS2();
    EXPECT_EQ(carry.comment, "_vyrn_generic_event_S_2");
    EXPECT_EQ(carry.eventCaption, "schedule");
    EXPECT_EQ(carry.eventSource, "_vyrn_generic_event_S_2");
    EXPECT_FALSE(carry.triggerName || carry.actionEvent);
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
        encodeJson(editedModernRule(listed, moveToNew())),
        R"({"id":"r1","event":{"devices":{},"type":"softTrigger","triggerName":"New","users":{}},)"
        R"("action":{"type":"siteHttp","content":)" +
            platform::jsonQuote(R"({"caption":"eventRules","description":"New","source":"_vyrn_event_trigger_New"})") +
            R"(},"enabled":true,"comment":"_vyrn_event_trigger_New"})");

    ModernEventRule carried = editedModernRule(listed, carryToS2());
    EXPECT_EQ(carried.Event.Caption.Value, "schedule");
    EXPECT_EQ(carried.Event.Source.Value, "_vyrn_generic_event_S_2");
    EXPECT_EQ(carried.Event.TriggerName, "Old");
    EXPECT_EQ(carried.Action.Content, listed.Action.Content);
    EXPECT_EQ(carried.Comment, "_vyrn_generic_event_S_2");

    listed.Action.Content.clear();
    EXPECT_EQ(editedModernRule(listed, moveToNew()).Action.Content, "") << "no content, none made";
}

}  // namespace
}  // namespace vyrn::nx
