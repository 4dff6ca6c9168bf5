/*
 * Applies a RuleEdit to a by-value copy of a rule and returns that copy, so the caller's rule
 * stays as it was. A legacy rule holds its condition and action as JSON text, so these are
 * decoded, changed and encoded again, while a modern rule's fields are set directly.
 */
#include "nx/rule_edits.hpp"

#include "nx/json_codec.hpp"
#include "nx/soft_trigger_rules.hpp"

namespace vyrn::nx {

EventRulesJson editedLegacyRule(EventRulesJson rule, const RuleEdit& edit) {
    // The comment has no unset form: an empty one clears the rule's comment.
    rule.Comment = edit.comment;
    const std::optional<std::string>& caption = edit.triggerName ? edit.triggerName : edit.eventCaption;
    // With nothing to change, the text keeps its exact bytes; a decode and encode would drop keys
    // the record does not know.
    if ((caption || edit.eventSource) && !rule.EventCondition.empty()) {
        if (auto condition = decodeJsonText<EventConditionJson>(rule.EventCondition)) {
            if (caption) condition->Caption = *caption;
            if (edit.eventSource) condition->ResourceName = *edit.eventSource;
            rule.EventCondition = encodeJson(*condition);
        }
    }
    if (edit.actionEvent && !rule.ActionParams.empty()) {
        if (auto params = decodeJsonText<ActionParamsJson>(rule.ActionParams)) {
            params->Text = legacySoftTriggerText(*edit.actionEvent);
            rule.ActionParams = encodeJson(*params);
        }
    }
    return rule;
}

ModernEventRule editedModernRule(ModernEventRule rule, const RuleEdit& edit) {
    rule.Comment = edit.comment;
    if (edit.eventCaption) rule.Event.Caption.Value = *edit.eventCaption;
    if (edit.eventSource) rule.Event.Source.Value = *edit.eventSource;
    if (edit.triggerName) rule.Event.TriggerName = *edit.triggerName;
    if (edit.actionEvent && !rule.Action.Content.empty()) rule.Action.Content = encodeJson(*edit.actionEvent);
    return rule;
}

}  // namespace vyrn::nx
