// The VMS's event rules as the program reads and writes them: the legacy rule (VMS below 6.1),
// the modern rule (6.1 and later), their state-change bodies, and the version-neutral unified rule.
//
// Plain records: the VMS client writes and reads them as JSON (nx/json_codec.hpp) through their
// field listings; the rule store keeps the rule table's rows in EventRulesJson.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/json_fields.hpp"
#include "records/modern_rule_types.hpp"

namespace vyrn::records {

// ---- Legacy rule (VMS below 6.1) -------------------------------------------------------------

// The legacy rule; every field is omitted when empty except ID. Also the row type of the rule
// table and the rule-group pages, which fill only ID, Comment, EventType, ActionType, Disabled,
// VyrnEnabled and VyrnActivated.
struct EventRulesJson {
    std::string ActionParams;            // JSON text of an ActionParamsJson
    std::string ActionType;              // e.g. "execHttpRequestAction"
    std::int64_t AggregationPeriod = 0;  // seconds
    std::string Comment;                 // the program's marker texts live here
    bool Disabled = false;
    std::string EventCondition;  // JSON text of an EventConditionJson
    std::string EventState;      // e.g. "Undefined"
    std::string EventType;       // e.g. "softwareTriggerEvent"
    std::string ID;              // always written
    std::string Schedule;        // hex text, one bit per hour of the week
    bool System = false;
    std::vector<std::string> EventResourceIds;  // camera IDs of the event
    bool VyrnEnabled = false;                   // state the rule takes when its group is applied
    bool VyrnActivated = false;                 // the rule belongs to the rule group
    std::vector<std::string> ActionResourceIds;

    static constexpr std::string_view kJsonName = "EventRulesJson";
    template <class V, class Self>
    static void jsonFields(V& v, Self& r) {
        v.field("actionParams", r.ActionParams, Omit::WhenEmpty);
        v.field("actionType", r.ActionType, Omit::WhenEmpty);
        v.field("aggregationPeriod", r.AggregationPeriod, Omit::WhenEmpty);
        v.field("comment", r.Comment, Omit::WhenEmpty);
        v.field("disabled", r.Disabled, Omit::WhenEmpty);
        v.field("eventCondition", r.EventCondition, Omit::WhenEmpty);
        v.field("eventState", r.EventState, Omit::WhenEmpty);
        v.field("eventType", r.EventType, Omit::WhenEmpty);
        v.field("id", r.ID, Omit::Never);
        v.field("schedule", r.Schedule, Omit::WhenEmpty);
        v.field("system", r.System, Omit::WhenEmpty);
        v.field("eventResourceIds", r.EventResourceIds, Omit::WhenEmpty);
        v.field("vyrnEnabled", r.VyrnEnabled, Omit::WhenEmpty);
        v.field("vyrnActive", r.VyrnActivated, Omit::WhenEmpty);
        v.field("actionResourceIds", r.ActionResourceIds, Omit::WhenEmpty);
    }

    bool operator==(const EventRulesJson&) const = default;
};

// The legacy action parameters; all omitted when empty.
struct ActionParamsJson {
    std::vector<std::string> AdditionalResources;
    bool AllUsers = false;
    std::string AuthType;
    std::string ContentType;
    std::int64_t DurationMs = 0;
    bool Forced = false;
    std::int64_t Fps = 0;
    bool NeedConfirmation = false;
    bool PlayToClient = false;
    std::int64_t RecordAfter = 0;
    std::int64_t RecordBeforeMs = 0;
    std::string StreamQuality;
    std::string Url;  // may carry credentials in its user info
    bool UseSource = false;
    std::string Text;  // the HTTP action's body
    std::string HttpMethod;

    static constexpr std::string_view kJsonName = "ActionParamsJson";
    template <class V, class Self>
    static void jsonFields(V& v, Self& r) {
        v.field("additionalResources", r.AdditionalResources, Omit::WhenEmpty);
        v.field("allusers", r.AllUsers, Omit::WhenEmpty);
        v.field("authType", r.AuthType, Omit::WhenEmpty);
        v.field("contentType", r.ContentType, Omit::WhenEmpty);
        v.field("durationMs", r.DurationMs, Omit::WhenEmpty);
        v.field("forced", r.Forced, Omit::WhenEmpty);
        v.field("fps", r.Fps, Omit::WhenEmpty);
        v.field("needConfirmation", r.NeedConfirmation, Omit::WhenEmpty);
        v.field("playToClient", r.PlayToClient, Omit::WhenEmpty);
        v.field("recordAfter", r.RecordAfter, Omit::WhenEmpty);
        v.field("recordBeforeMs", r.RecordBeforeMs, Omit::WhenEmpty);
        v.field("streamQuality", r.StreamQuality, Omit::WhenEmpty);
        v.field("url", r.Url, Omit::WhenEmpty);
        v.field("useSource", r.UseSource, Omit::WhenEmpty);
        v.field("text", r.Text, Omit::WhenEmpty);
        v.field("httpMethod", r.HttpMethod, Omit::WhenEmpty);
    }

    bool operator==(const ActionParamsJson&) const = default;
};

// The "metadata" record of a legacy event condition; all omitted when empty.
struct EventConditionMetadata {
    bool AllUsers = false;
    std::vector<std::string> Instigators;
    std::string Level;

    static constexpr std::string_view kJsonName = "EventConditionMetadata";
    template <class V, class Self>
    static void jsonFields(V& v, Self& r) {
        v.field("allusers", r.AllUsers, Omit::WhenEmpty);
        v.field("instigators", r.Instigators, Omit::WhenEmpty);
        v.field("level", r.Level, Omit::WhenEmpty);
    }

    bool operator==(const EventConditionMetadata&) const = default;
};

// The legacy event condition; all omitted when empty, Metadata always written.
struct EventConditionJson {
    std::string Caption;      // generic-event caption or soft-trigger name
    std::string Description;  // generic-event description or trigger icon
    std::string EventTimestampUsec;
    std::string EventType;
    std::string InputPortId;  // the soft trigger's ID
    EventConditionMetadata Metadata;
    bool OmitDbLogging = false;
    std::int64_t Progress = 0;
    std::string ReasonCode;
    std::string ResourceName;  // generic-event source

    static constexpr std::string_view kJsonName = "EventConditionJson";
    template <class V, class Self>
    static void jsonFields(V& v, Self& r) {
        v.field("caption", r.Caption, Omit::WhenEmpty);
        v.field("description", r.Description, Omit::WhenEmpty);
        v.field("eventTimestampUsec", r.EventTimestampUsec, Omit::WhenEmpty);
        v.field("eventType", r.EventType, Omit::WhenEmpty);
        v.field("inputPortId", r.InputPortId, Omit::WhenEmpty);
        v.field("metadata", r.Metadata, Omit::Never);
        v.field("omitDbLogging", r.OmitDbLogging, Omit::WhenEmpty);
        v.field("progress", r.Progress, Omit::WhenEmpty);
        v.field("reasonCode", r.ReasonCode, Omit::WhenEmpty);
        v.field("resourceName", r.ResourceName, Omit::WhenEmpty);
    }

    bool operator==(const EventConditionJson&) const = default;
};

// The legacy state change, both fields always written: {"disabled":true,"id":"…"}.
struct EventRulesSimpleJson {
    bool Disabled = false;
    std::string ID;

    static constexpr std::string_view kJsonName = "EventRulesSimpleJson";
    template <class V, class Self>
    static void jsonFields(V& v, Self& r) {
        v.field("disabled", r.Disabled, Omit::Never);
        v.field("id", r.ID, Omit::Never);
    }

    bool operator==(const EventRulesSimpleJson&) const = default;
};

// ---- Modern rule (VMS 6.1 and later) ---------------------------------------------------------

// A text condition of a modern event; both omitted when empty.
struct ModernTextCheck {
    std::string CheckType;  // e.g. "containsKeywords"
    std::string Value;

    static constexpr std::string_view kJsonName = "ModernTextCheck";
    template <class V, class Self>
    static void jsonFields(V& v, Self& r) {
        v.field("checkType", r.CheckType, Omit::WhenEmpty);
        v.field("value", r.Value, Omit::WhenEmpty);
    }

    bool operator==(const ModernTextCheck&) const = default;
};

// Devices of a modern event; both omitted when empty.
struct ModernDevices {
    std::optional<bool> AcceptAll;
    std::vector<std::string> IDs;

    static constexpr std::string_view kJsonName = "ModernDevices";
    template <class V, class Self>
    static void jsonFields(V& v, Self& r) {
        v.field("acceptAll", r.AcceptAll, Omit::WhenEmpty);
        v.field("ids", r.IDs, Omit::WhenEmpty);
    }

    bool operator==(const ModernDevices&) const = default;
};

// Users of a modern event or action; both omitted when empty.
struct ModernUsers {
    std::optional<bool> AcceptAll;
    std::vector<std::string> IDs;

    static constexpr std::string_view kJsonName = "ModernUsers";
    template <class V, class Self>
    static void jsonFields(V& v, Self& r) {
        v.field("acceptAll", r.AcceptAll, Omit::WhenEmpty);
        v.field("ids", r.IDs, Omit::WhenEmpty);
    }

    bool operator==(const ModernUsers&) const = default;
};

// Credentials of a modern HTTP action; all omitted when empty.
struct ModernAuth {
    std::string AuthType;  // e.g. "authBasicAndDigest"
    std::string Login;
    std::string Password;

    static constexpr std::string_view kJsonName = "ModernAuth";
    template <class V, class Self>
    static void jsonFields(V& v, Self& r) {
        v.field("authType", r.AuthType, Omit::WhenEmpty);
        v.field("login", r.Login, Omit::WhenEmpty);
        v.field("password", r.Password, Omit::WhenEmpty);
    }

    bool operator==(const ModernAuth&) const = default;
};

// The event of a modern rule; nested records always written, the rest omitted when empty. Only
// the fields its type declares are written (modern_rule_types.hpp); all are read.
struct ModernEventData {
    ModernTextCheck Caption;
    ModernTextCheck Description;
    ModernDevices Devices;
    std::string EventTypeID;
    std::string State;  // e.g. "instant"
    std::string Type;   // e.g. "generic", "softTrigger"
    std::optional<bool> OmitLogging;
    ModernTextCheck Source;
    std::string TriggerIcon;
    std::string TriggerID;
    std::string TriggerName;
    ModernUsers Users;

    static constexpr std::string_view kJsonName = "ModernEventData";
    template <class V, class Self>
    static void jsonFields(V& v, Self& r) {
        v.field("caption", r.Caption, Omit::Never);
        v.field("description", r.Description, Omit::Never);
        v.field("devices", r.Devices, Omit::Never);
        v.field("eventTypeId", r.EventTypeID, Omit::WhenEmpty);
        v.field("state", r.State, Omit::WhenEmpty);
        v.field("type", r.Type, Omit::WhenEmpty);
        v.field("omitLogging", r.OmitLogging, Omit::WhenEmpty);
        v.field("source", r.Source, Omit::Never);
        v.field("triggerIcon", r.TriggerIcon, Omit::WhenEmpty);
        v.field("triggerId", r.TriggerID, Omit::WhenEmpty);
        v.field("triggerName", r.TriggerName, Omit::WhenEmpty);
        v.field("users", r.Users, Omit::Never);
    }
    static bool writesField(const ModernEventData& r, std::string_view key) {
        return modernTypeWrites(kModernEventTypeFields, r.Type, key);
    }

    bool operator==(const ModernEventData&) const = default;
};

// The action of a modern rule; Users always written, the rest omitted when empty. Only the
// fields its type declares are written (modern_rule_types.hpp); all are read.
struct ModernActionData {
    std::optional<bool> Acknowledge;
    std::optional<std::int64_t> IntervalS;  // seconds
    std::string Type;                       // e.g. "http", "desktopNotification"
    ModernUsers Users;
    std::optional<ModernAuth> Auth;
    std::string Method;
    std::string URL;
    std::string Content;
    std::string Endpoint;

    static constexpr std::string_view kJsonName = "ModernActionData";
    template <class V, class Self>
    static void jsonFields(V& v, Self& r) {
        v.field("acknowledge", r.Acknowledge, Omit::WhenEmpty);
        v.field("intervalS", r.IntervalS, Omit::WhenEmpty);
        v.field("type", r.Type, Omit::WhenEmpty);
        v.field("users", r.Users, Omit::Never);
        v.field("auth", r.Auth, Omit::WhenEmpty);
        v.field("method", r.Method, Omit::WhenEmpty);
        v.field("url", r.URL, Omit::WhenEmpty);
        v.field("content", r.Content, Omit::WhenEmpty);
        v.field("endpoint", r.Endpoint, Omit::WhenEmpty);
    }
    static bool writesField(const ModernActionData& r, std::string_view key) {
        return modernTypeWrites(kModernActionTypeFields, r.Type, key);
    }

    bool operator==(const ModernActionData&) const = default;
};

// The modern rule.
struct ModernEventRule {
    std::string ID;                        // omitted when empty
    ModernEventData Event;                 // always written
    ModernActionData Action;               // always written
    bool Enabled = false;                  // omitted when false
    std::vector<nlohmann::json> Schedule;  // arbitrary JSON values, omitted when empty
    std::string Comment;                   // omitted when empty

    static constexpr std::string_view kJsonName = "ModernEventRule";
    template <class V, class Self>
    static void jsonFields(V& v, Self& r) {
        v.field("id", r.ID, Omit::WhenEmpty);
        v.field("event", r.Event, Omit::Never);
        v.field("action", r.Action, Omit::Never);
        v.field("enabled", r.Enabled, Omit::WhenEmpty);
        v.field("schedule", r.Schedule, Omit::WhenEmpty);
        v.field("comment", r.Comment, Omit::WhenEmpty);
    }

    bool operator==(const ModernEventRule&) const = default;
};

// The modern state change: {"enabled":false}, with "id" only when not empty.
struct ModernEventRuleSimpleJson {
    bool Enabled = false;  // always written
    std::string ID;        // omitted when empty

    static constexpr std::string_view kJsonName = "ModernEventRuleSimpleJson";
    template <class V, class Self>
    static void jsonFields(V& v, Self& r) {
        v.field("enabled", r.Enabled, Omit::Never);
        v.field("id", r.ID, Omit::WhenEmpty);
    }

    bool operator==(const ModernEventRuleSimpleJson&) const = default;
};

// ---- Unified rule ----------------------------------------------------------------------------

// The program's version-neutral form of a rule, used only in memory.
struct UnifiedEventRule {
    std::string ID;
    bool Enabled = false;
    std::string Comment;
    std::string EventType;
    std::string ActionType;
    std::string EventState;
    std::string EventTriggerName;
    std::string EventTriggerIcon;
    std::string EventCaption;
    std::string EventDescription;
    std::string EventSource;
    std::string ActionContent;
    std::string ActionEndpoint;
    std::string ActionMethod;
    std::string ActionAuthType;
    std::string ActionAuthLogin;
    std::string ActionAuthPassword;
    std::string ActionURL;
    std::vector<std::string> CameraIDs;
    std::string Schedule;
    bool System = false;

    bool operator==(const UnifiedEventRule&) const = default;
};

}  // namespace vyrn::records
