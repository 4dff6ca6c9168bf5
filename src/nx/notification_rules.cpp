#include "nx/notification_rules.hpp"

#include "nx/soft_trigger_rules.hpp"

namespace vyrn::nx {

namespace {

constexpr std::string_view kUserDefinedEvent = "userDefinedEvent";
constexpr std::string_view kContainsKeywords = "containsKeywords";

}  // namespace

std::string genericEventMarker(std::string_view eventId) {
    return std::string(kGenericEventPrefix) + std::string(eventId);
}

EventRulesJson legacyNotificationRule(std::string_view eventType, std::string_view eventId, std::string_view ruleId) {
    const std::string marker = genericEventMarker(eventId);

    ActionParamsJson params = commonActionParams();
    // The legacy form carries the group ID in braces, which the constant lacks; the modern rule
    // below takes it bare.
    params.AdditionalResources = {"{" + std::string(kAdministratorsGroupId) + "}"};

    EventConditionJson condition;
    condition.Caption = std::string(eventType);
    condition.EventTimestampUsec = "0";
    condition.EventType = std::string(kUserDefinedEvent);
    condition.Metadata.AllUsers = true;
    condition.ReasonCode = "none";
    condition.ResourceName = marker;

    EventRulesJson rule;
    // Encoded once params is complete: the rule holds the parameters and the condition as JSON
    // text inside its own JSON, so later changes to either would not reach it.
    rule.ActionParams = encodeJson(params);
    rule.ActionType = "showPopupAction";
    rule.Comment = marker;
    rule.EventCondition = encodeJson(condition);
    rule.EventState = "Undefined";
    rule.EventType = std::string(kUserDefinedEvent);
    rule.ID = std::string(ruleId);
    return rule;
}

ModernEventRule modernNotificationRule(std::string_view eventType, std::string_view eventId, std::string_view ruleId) {
    const std::string marker = genericEventMarker(eventId);

    ModernEventRule rule;
    rule.ID = std::string(ruleId);
    rule.Event.Caption = {std::string(kContainsKeywords), std::string(eventType)};
    rule.Event.Description = {std::string(kContainsKeywords), ""};
    rule.Event.State = "instant";
    rule.Event.Type = "generic";
    rule.Event.OmitLogging = false;
    rule.Event.Source = {std::string(kContainsKeywords), marker};
    rule.Action.Acknowledge = false;
    rule.Action.IntervalS = 0;
    rule.Action.Type = "desktopNotification";
    rule.Action.Users.AcceptAll = false;
    rule.Action.Users.IDs = {std::string(kAdministratorsGroupId)};
    rule.Enabled = true;
    rule.Comment = marker;
    return rule;
}

RuleEdit notificationCarry(std::string_view eventType, std::string_view eventId) {
    RuleEdit edit;
    edit.comment = genericEventMarker(eventId);
    edit.eventCaption = std::string(eventType);
    edit.eventSource = edit.comment;
    return edit;
}

nxGenericEventMetadata genericEventNotification(std::string_view eventType, std::string_view eventId,
                                                std::string_view action) {
    // Filled by position, so the order must follow the members of nxGenericEventMetadata: type,
    // action, marker.
    return {std::string(eventType), std::string(action), genericEventMarker(eventId)};
}

}  // namespace vyrn::nx
