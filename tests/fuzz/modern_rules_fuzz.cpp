// The modern rule list (VMS 6.1 and later) as the VMS answers it, each rule's unified form, and the
// rule as a rename of a soft trigger or a notification rule writes it back.
#include "json_round_trip.hpp"
#include "nx/notification_rules.hpp"
#include "nx/rule_conversion.hpp"
#include "nx/soft_trigger_rules.hpp"

using namespace vyrn;

namespace {

// A soft trigger's move sets the comment, the button's name and, when there is one, the content;
// a notification rule's carry-over sets the caption and the source. Nothing else changes.
void moveAndCarry(const nx::ModernEventRule& rule) {
    const nx::RuleEdit move = nx::softTriggerMove("New", "eventRules");
    nx::ModernEventRule moved = nx::editedModernRule(rule, move);
    fuzz::check(moved.Comment == move.comment && moved.Event.TriggerName == "New" && moved.ID == rule.ID,
                "a move names the new trigger", rule.ID);
    fuzz::check(moved.Action.Content.empty() == rule.Action.Content.empty(), "content is replaced, never made",
                rule.ID);
    if (!moved.Action.Content.empty())
        fuzz::check(nx::softTriggerModule(moved.Action.Content) == "eventRules", "the moved content names its module",
                    moved.Action.Content);
    nx::ModernEventRule back = moved;
    back.Comment = rule.Comment;
    back.Event.TriggerName = rule.Event.TriggerName;
    back.Action.Content = rule.Action.Content;
    fuzz::check(nx::encodeJson(back) == nx::encodeJson(rule), "a move changes nothing else", rule.ID);
    (void)fuzz::decodeAndRoundTrip<nx::ModernEventRule>(nx::encodeJson(moved));

    const nx::RuleEdit carry = nx::notificationCarry("schedule", "S_2");
    nx::ModernEventRule carried = nx::editedModernRule(rule, carry);
    fuzz::check(carried.Event.Caption.Value == "schedule" && carried.Event.Source.Value == carry.comment &&
                    carried.Event.Caption.CheckType == rule.Event.Caption.CheckType,
                "a carried rule filters on the new caption and source", rule.ID);
}

void convert(const nx::ModernEventRule& rule) {
    nx::UnifiedEventRule unified = nx::modernToUnified(rule);
    fuzz::check(unified.ID == rule.ID && unified.Enabled == rule.Enabled, "the rule's own fields carry over", rule.ID);
    fuzz::check(unified.ActionEndpoint == rule.Action.Endpoint, "the endpoint comes from the action's endpoint",
                unified.ActionEndpoint);
    fuzz::check(unified.ActionAuthPassword == (rule.Action.Auth ? rule.Action.Auth->Password : std::string()),
                "the password comes from the action's auth", rule.ID);
    // The module a soft trigger's action names, read also from text that is not JSON.
    (void)nx::softTriggerModule(unified.ActionContent);
    moveAndCarry(rule);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::logEveryRecordAsOneLine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::inputText(data, size);
    if (auto rules = fuzz::decodeListAndRoundTrip<nx::ModernEventRule>(text)) {
        for (const auto& rule : *rules) convert(rule);
    } else if (auto rule = fuzz::decodeAndRoundTrip<nx::ModernEventRule>(text)) {
        convert(*rule);
    }
    return 0;
}
