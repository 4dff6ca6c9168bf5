/*
 * Copies the VMS's two rule forms into one unified record, so that rules of both forms can be
 * handled alike. The legacy form keeps part of its data in two JSON texts and a URL, which must be
 * decoded first; the modern form has its data in plain members and is copied straight over.
 * Neither conversion reports a failure to its caller: what cannot be read stays empty.
 */
#include "nx/rule_conversion.hpp"

#include "nx/credentials_url.hpp"
#include "platform/log.hpp"

namespace vyrn::nx {

UnifiedEventRule legacyToUnified(const EventRulesJson& rule) {
    UnifiedEventRule unified;
    unified.ID = rule.ID;
    // The legacy flag is the opposite of the unified one: Disabled false gives Enabled true.
    unified.Enabled = !rule.Disabled;
    unified.Comment = rule.Comment;
    unified.EventType = rule.EventType;
    unified.ActionType = rule.ActionType;
    unified.EventState = rule.EventState;
    unified.CameraIDs = rule.EventResourceIds;
    unified.Schedule = rule.Schedule;
    unified.System = rule.System;

    // A single wrongly typed member fails the whole text, so on an error none of the fields below
    // are filled.
    if (!rule.ActionParams.empty()) {
        auto params = decodeJsonText<ActionParamsJson>(rule.ActionParams);
        if (!params) {
            // The parameters may hold a URL with a password, so they stay out of the log.
            platform::logDebug("legacyToUnified: Failed to parse action params", {{"ruleID", rule.ID}});
        } else {
            unified.ActionContent = params->Text;
            unified.ActionMethod = params->HttpMethod;
            unified.ActionAuthType = params->AuthType;
            unified.ActionURL = params->Url;
            unified.ActionEndpoint = params->Url;
            if (!params->Url.empty()) {
                // Login and password come out of the URL's user info. ActionURL and ActionEndpoint
                // were copied above and keep the URL as it was stored.
                auto [login, password] = extractCredentialsFromURL(params->Url);
                unified.ActionAuthLogin = std::move(login);
                unified.ActionAuthPassword = std::move(password);
            }
        }
    }

    if (!rule.EventCondition.empty()) {
        auto condition = decodeJsonText<EventConditionJson>(rule.EventCondition);
        if (!condition) {
            platform::logDebug("legacyToUnified: Failed to parse event condition",
                               {{"ruleID", rule.ID}, {"eventCondition", rule.EventCondition}});
        } else {
            // One legacy text serves two unified fields: the caption is also the trigger's name
            // and the description its icon, which the modern form holds apart.
            unified.EventCaption = condition->Caption;
            unified.EventTriggerName = condition->Caption;
            unified.EventDescription = condition->Description;
            unified.EventTriggerIcon = condition->Description;
            unified.EventSource = condition->ResourceName;
        }
    }
    return unified;
}

UnifiedEventRule modernToUnified(const ModernEventRule& rule) {
    UnifiedEventRule unified;
    unified.ID = rule.ID;
    unified.Enabled = rule.Enabled;
    unified.Comment = rule.Comment;
    unified.EventType = rule.Event.Type;
    unified.EventState = rule.Event.State;
    unified.ActionType = rule.Action.Type;
    unified.EventTriggerName = rule.Event.TriggerName;
    unified.EventTriggerIcon = rule.Event.TriggerIcon;
    // Just the text of each check is taken over; its CheckType, such as containsKeywords, is
    // dropped.
    unified.EventCaption = rule.Event.Caption.Value;
    unified.EventDescription = rule.Event.Description.Value;
    unified.EventSource = rule.Event.Source.Value;
    unified.CameraIDs = rule.Event.Devices.IDs;
    unified.ActionContent = rule.Action.Content;
    unified.ActionMethod = rule.Action.Method;
    if (!rule.Action.Endpoint.empty()) {
        unified.ActionURL = rule.Action.Endpoint;
        unified.ActionEndpoint = rule.Action.Endpoint;
    }
    // Auth is optional; without it the action's auth type, login and password stay empty.
    if (rule.Action.Auth) {
        unified.ActionAuthType = rule.Action.Auth->AuthType;
        unified.ActionAuthLogin = rule.Action.Auth->Login;
        unified.ActionAuthPassword = rule.Action.Auth->Password;
    } else {
        platform::logDebug("modernToUnified: No auth data available", {{"ruleID", rule.ID}});
    }
    return unified;
}

}  // namespace vyrn::nx
