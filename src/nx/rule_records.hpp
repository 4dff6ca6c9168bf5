// The VMS's event rules as the program reads and writes them: the legacy rule (VMS below 6.1),
// the modern rule (6.1 and later), their state-change bodies, and the version-neutral unified rule.
//
// Encoding writes the bytes Go's encoding/json writes for these records: compact, keys in field
// order, "omitted when empty" fields left out when they hold empty text, false, 0, an empty list
// or an absent optional; a present optional is written even when false or 0; nested records are
// always written ({} when all their fields are left out); strings escaped with <, > and & as
// \u003c, \u003e, \u0026.
//
// Decoding follows Go's json.Unmarshal: unknown keys are ignored, missing keys leave a field
// empty, keys match field names exactly or else without regard to letter case, null leaves a
// field as it is (it empties a list and makes an optional absent), and a value of the wrong type
// (a string where a boolean belongs, 3.7 where an integer belongs) fails the whole decoding.
#pragma once

#include <concepts>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.hpp"

namespace vyrn::nx {

// ---- Legacy rule (VMS below 6.1) -------------------------------------------------------------

// The legacy rule; every field is omitted when empty except ID. Also the row type of the rule
// table and the rule-group pages, which fill only ID, Comment, EventType, ActionType, Disabled,
// VyrnEnabled and VyrnActivated.
struct EventRulesJson {
    std::string ActionParams;                // "actionParams": JSON text of an ActionParamsJson
    std::string ActionType;                  // "actionType", e.g. "execHttpRequestAction"
    std::int64_t AggregationPeriod = 0;      // "aggregationPeriod", seconds
    std::string Comment;                     // "comment"; the program's marker texts live here
    bool Disabled = false;                   // "disabled"
    std::string EventCondition;              // "eventCondition": JSON text of an EventConditionJson
    std::string EventState;                  // "eventState", e.g. "Undefined"
    std::string EventType;                   // "eventType", e.g. "softwareTriggerEvent"
    std::string ID;                          // "id", always written
    std::string Schedule;                    // "schedule": hex text, one bit per hour of the week
    bool System = false;                     // "system"
    std::vector<std::string> EventResourceIds;   // "eventResourceIds": camera IDs of the event
    bool VyrnEnabled = false;                // "vyrnEnabled": state the rule takes when its group is applied
    bool VyrnActivated = false;              // "vyrnActive": the rule belongs to the rule group
    std::vector<std::string> ActionResourceIds;  // "actionResourceIds"

    bool operator==(const EventRulesJson&) const = default;
};

// The legacy action parameters; all omitted when empty.
struct ActionParamsJson {
    std::vector<std::string> AdditionalResources;  // "additionalResources"
    bool AllUsers = false;                         // "allusers"
    std::string AuthType;                          // "authType"
    std::string ContentType;                       // "contentType"
    std::int64_t DurationMs = 0;                   // "durationMs"
    bool Forced = false;                           // "forced"
    std::int64_t Fps = 0;                          // "fps"
    bool NeedConfirmation = false;                 // "needConfirmation"
    bool PlayToClient = false;                     // "playToClient"
    std::int64_t RecordAfter = 0;                  // "recordAfter"
    std::int64_t RecordBeforeMs = 0;               // "recordBeforeMs"
    std::string StreamQuality;                     // "streamQuality"
    std::string Url;                               // "url"; may carry credentials in its user info
    bool UseSource = false;                        // "useSource"
    std::string Text;                              // "text": the HTTP action's body
    std::string HttpMethod;                        // "httpMethod"

    bool operator==(const ActionParamsJson&) const = default;
};

// The "metadata" record of a legacy event condition; all omitted when empty.
struct EventConditionMetadata {
    bool AllUsers = false;                 // "allusers"
    std::vector<std::string> Instigators;  // "instigators"
    std::string Level;                     // "level"

    bool operator==(const EventConditionMetadata&) const = default;
};

// The legacy event condition; all omitted when empty, Metadata always written.
struct EventConditionJson {
    std::string Caption;             // "caption": generic-event caption or soft-trigger name
    std::string Description;         // "description": generic-event description or trigger icon
    std::string EventTimestampUsec;  // "eventTimestampUsec"
    std::string EventType;           // "eventType"
    std::string InputPortId;         // "inputPortId": the soft trigger's ID
    EventConditionMetadata Metadata; // "metadata"
    bool OmitDbLogging = false;      // "omitDbLogging"
    std::int64_t Progress = 0;       // "progress"
    std::string ReasonCode;          // "reasonCode"
    std::string ResourceName;        // "resourceName": generic-event source

    bool operator==(const EventConditionJson&) const = default;
};

// The legacy state change, both fields always written: {"disabled":true,"id":"…"}.
struct EventRulesSimpleJson {
    bool Disabled = false;  // "disabled"
    std::string ID;         // "id"

    bool operator==(const EventRulesSimpleJson&) const = default;
};

// ---- Modern rule (VMS 6.1 and later) ---------------------------------------------------------

// A text condition of a modern event; both omitted when empty.
struct ModernTextCheck {
    std::string CheckType;  // "checkType", e.g. "containsKeywords"
    std::string Value;      // "value"

    bool operator==(const ModernTextCheck&) const = default;
};

// Devices of a modern event; both omitted when empty.
struct ModernDevices {
    std::optional<bool> AcceptAll;  // "acceptAll"
    std::vector<std::string> IDs;   // "ids"

    bool operator==(const ModernDevices&) const = default;
};

// Users of a modern event or action; both omitted when empty.
struct ModernUsers {
    std::optional<bool> AcceptAll;  // "acceptAll"
    std::vector<std::string> IDs;   // "ids"

    bool operator==(const ModernUsers&) const = default;
};

// Credentials of a modern HTTP action; all omitted when empty.
struct ModernAuth {
    std::string AuthType;  // "authType", e.g. "authBasicAndDigest"
    std::string Login;     // "login"
    std::string Password;  // "password"

    bool operator==(const ModernAuth&) const = default;
};

// The event of a modern rule; nested records always written, the rest omitted when empty.
struct ModernEventData {
    ModernTextCheck Caption;          // "caption"
    ModernTextCheck Description;      // "description"
    ModernDevices Devices;            // "devices"
    std::string EventTypeID;          // "eventTypeId"
    std::string State;                // "state", e.g. "instant"
    std::string Type;                 // "type", e.g. "generic", "softTrigger"
    std::optional<bool> OmitLogging;  // "omitLogging"
    ModernTextCheck Source;           // "source"
    std::string TriggerIcon;          // "triggerIcon"
    std::string TriggerID;            // "triggerId"
    std::string TriggerName;          // "triggerName"
    ModernUsers Users;                // "users"

    bool operator==(const ModernEventData&) const = default;
};

// The action of a modern rule; Users always written, the rest omitted when empty.
struct ModernActionData {
    std::optional<bool> Acknowledge;       // "acknowledge"
    std::optional<std::int64_t> IntervalS; // "intervalS", seconds
    std::string Type;                      // "type", e.g. "http", "desktopNotification"
    ModernUsers Users;                     // "users"
    std::optional<ModernAuth> Auth;        // "auth"
    std::string Method;                    // "method"
    std::string URL;                       // "url"
    std::string Content;                   // "content"
    std::string Endpoint;                  // "endpoint"

    bool operator==(const ModernActionData&) const = default;
};

// The modern rule.
struct ModernEventRule {
    std::string ID;                       // "id", omitted when empty
    ModernEventData Event;                // "event", always written
    ModernActionData Action;              // "action", always written
    bool Enabled = false;                 // "enabled", omitted when false
    std::vector<nlohmann::json> Schedule; // "schedule": arbitrary JSON values, omitted when empty
    std::string Comment;                  // "comment", omitted when empty

    bool operator==(const ModernEventRule&) const = default;
};

// The modern state change: {"enabled":false}, with "id" only when not empty.
struct ModernEventRuleSimpleJson {
    bool Enabled = false;  // "enabled", always written
    std::string ID;        // "id", omitted when empty

    bool operator==(const ModernEventRuleSimpleJson&) const = default;
};

// ---- Unified rule ----------------------------------------------------------------------------

// The program's version-neutral form of a rule, used only in memory.
struct UnifiedEventRule {
    std::string ID;                   // "id"
    bool Enabled = false;             // "enabled"
    std::string Comment;              // "comment"
    std::string EventType;            // "eventType"
    std::string ActionType;           // "actionType"
    std::string EventState;           // "eventState"
    std::string EventTriggerName;     // "triggerName"
    std::string EventTriggerIcon;     // "triggerIcon"
    std::string EventCaption;         // "caption"
    std::string EventDescription;     // "description"
    std::string EventSource;          // "source"
    std::string ActionContent;        // "content"
    std::string ActionEndpoint;       // "endpoint"
    std::string ActionMethod;         // "method"
    std::string ActionAuthType;       // "authType"
    std::string ActionAuthLogin;      // "login"
    std::string ActionAuthPassword;   // "password"
    std::string ActionURL;            // "url"
    std::vector<std::string> CameraIDs;  // "cameraIds"
    std::string Schedule;             // "schedule"
    bool System = false;              // "system"

    bool operator==(const UnifiedEventRule&) const = default;
};

// ---- Encoding --------------------------------------------------------------------------------

std::string encodeJson(const EventRulesJson& rule);
std::string encodeJson(const ActionParamsJson& params);
std::string encodeJson(const EventConditionMetadata& metadata);
std::string encodeJson(const EventConditionJson& condition);
std::string encodeJson(const EventRulesSimpleJson& change);
std::string encodeJson(const ModernTextCheck& check);
std::string encodeJson(const ModernDevices& devices);
std::string encodeJson(const ModernUsers& users);
std::string encodeJson(const ModernAuth& auth);
std::string encodeJson(const ModernEventData& event);
std::string encodeJson(const ModernActionData& action);
std::string encodeJson(const ModernEventRule& rule);
std::string encodeJson(const ModernEventRuleSimpleJson& change);

// ---- Decoding --------------------------------------------------------------------------------

// The records that can be decoded.
template <class T>
concept RuleRecord =
    std::same_as<T, EventRulesJson> || std::same_as<T, ActionParamsJson> ||
    std::same_as<T, EventConditionMetadata> || std::same_as<T, EventConditionJson> ||
    std::same_as<T, EventRulesSimpleJson> || std::same_as<T, ModernTextCheck> ||
    std::same_as<T, ModernDevices> || std::same_as<T, ModernUsers> || std::same_as<T, ModernAuth> ||
    std::same_as<T, ModernEventData> || std::same_as<T, ModernActionData> ||
    std::same_as<T, ModernEventRule> || std::same_as<T, ModernEventRuleSimpleJson>;

// One record from a parsed JSON value (null gives an empty record).
template <RuleRecord T>
platform::Result<T> decodeJson(const nlohmann::json& value);

// One record from JSON text; a syntax error, empty text or a wrongly typed value is an error.
template <RuleRecord T>
platform::Result<T> decodeJsonText(std::string_view text);

// A JSON array of records (null gives an empty list); any bad element fails the whole list.
template <RuleRecord T>
platform::Result<std::vector<T>> decodeJsonList(const nlohmann::json& value);
template <RuleRecord T>
platform::Result<std::vector<T>> decodeJsonListText(std::string_view text);

}  // namespace vyrn::nx
