// The legacy rule list (VMS below 6.1) as the VMS answers it, each rule's unified form with its
// action parameters and event condition decoded from their embedded JSON texts, and the rule as a
// rename of a soft trigger writes it back.
#include "json_round_trip.hpp"
#include "nx/rule_conversion.hpp"
#include "nx/soft_trigger_rules.hpp"

using namespace vyrn;

namespace {

// A soft trigger's move to a new ID changes the comment, the condition's caption and the action's
// text; a nested text that does not decode is kept as it was, and nothing else changes.
void moveAsSoftTrigger(const nx::EventRulesJson& rule) {
    const nx::RuleEdit edit = nx::softTriggerMove("New", "timers");
    nx::EventRulesJson moved = nx::editedLegacyRule(rule, edit);
    fuzz::check(moved.Comment == edit.comment && moved.ID == rule.ID && moved.Schedule == rule.Schedule,
                "a move changes the comment and keeps the rule's own fields", rule.ID);
    auto condition = nx::decodeJsonText<nx::EventConditionJson>(rule.EventCondition);
    if (rule.EventCondition.empty() || !condition) {
        fuzz::check(moved.EventCondition == rule.EventCondition, "a condition that does not decode is kept",
                    rule.EventCondition);
    } else {
        auto written = nx::decodeJsonText<nx::EventConditionJson>(moved.EventCondition);
        fuzz::check(written && written->Caption == "New" && written->ResourceName == condition->ResourceName,
                    "the moved condition names the new trigger and keeps its source", moved.EventCondition);
    }
    auto params = nx::decodeJsonText<nx::ActionParamsJson>(rule.ActionParams);
    if (rule.ActionParams.empty() || !params) {
        fuzz::check(moved.ActionParams == rule.ActionParams, "action parameters that do not decode are kept", rule.ID);
    } else {
        auto written = nx::decodeJsonText<nx::ActionParamsJson>(moved.ActionParams);
        fuzz::check(written && nx::softTriggerModule(written->Text) == "timers" && written->Url == params->Url,
                    "the moved action sends the new event to the same URL", rule.ID);
    }
    (void)fuzz::decodeAndRoundTrip<nx::EventRulesJson>(nx::encodeJson(moved));
}

void convert(const nx::EventRulesJson& rule) {
    nx::UnifiedEventRule unified = nx::legacyToUnified(rule);
    fuzz::check(unified.ID == rule.ID && unified.Enabled == !rule.Disabled, "the rule's own fields carry over",
                rule.ID);
    if (!unified.ActionAuthLogin.empty() || !unified.ActionAuthPassword.empty())
        fuzz::check(unified.ActionURL.find('@') != std::string::npos, "credentials come from a URL's user info",
                    unified.ActionURL);
    // The embedded texts are decoded as the conversion decodes them, round trip included.
    (void)fuzz::decodeAndRoundTrip<nx::ActionParamsJson>(rule.ActionParams);
    (void)fuzz::decodeAndRoundTrip<nx::EventConditionJson>(rule.EventCondition);
    // The module a soft trigger's action names, read also from text that is not JSON.
    (void)nx::softTriggerModule(unified.ActionContent);
    moveAsSoftTrigger(rule);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::logEveryRecordAsOneLine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::inputText(data, size);
    if (auto rules = fuzz::decodeListAndRoundTrip<nx::EventRulesJson>(text)) {
        for (const auto& rule : *rules) convert(rule);
    } else if (auto rule = fuzz::decodeAndRoundTrip<nx::EventRulesJson>(text)) {
        convert(*rule);
    }
    return 0;
}
