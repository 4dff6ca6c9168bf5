/*
 * Builds the callback rule and the soft trigger rule in legacy and modern form, with the event
 * texts, URLs and edits they need. The trigger's ID ties the pieces together: it is the button's
 * name, the event's description and, behind kSoftTriggerPrefix, both the rule's comment and the
 * event's source. Legacy rules carry their parameters and condition as encoded JSON text, so those
 * records are filled first and then encoded into the rule. The other functions read the caption
 * back out of an action's text and mask passwords in URLs.
 */
#include "nx/soft_trigger_rules.hpp"

#include "nx/proxy_path.hpp"
#include "nx/soft_triggers.hpp"
#include "platform/json_text.hpp"
#include "platform/percent_encoding.hpp"

namespace vyrn::nx {

namespace {

constexpr std::string_view kContainsKeywords = "containsKeywords";

// A JSON string's content: the quoted form without its quotes.
std::string jsonStringContent(std::string_view text) {
    std::string quoted = platform::jsonQuote(text);
    return quoted.substr(1, quoted.size() - 2);
}

// Both forms of the soft trigger rule take their users from here, so they name the same ones.
std::vector<std::string> softTriggerUsers() { return {std::begin(kSoftTriggerUserIds), std::end(kSoftTriggerUserIds)}; }

// The caption of text that begins like an object whose first member is "caption" with a string
// value free of escapes (the module names are plain words); empty otherwise.
std::string leadingCaption(std::string_view text) {
    // The read position, shared by the two lambdas below; it never passes the end of the text, so
    // substr cannot throw.
    std::size_t at = 0;
    auto skipSpace = [&] {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n')) ++at;
    };
    // Skips white space, then steps over the token if it comes next. No skip follows the value's
    // opening quote, so spaces at the start of a caption are kept.
    auto take = [&](std::string_view token) {
        skipSpace();
        if (text.substr(at, token.size()) != token) return false;
        at += token.size();
        return true;
    };
    if (!take("{") || !take("\"caption\"") || !take(":") || !take("\"")) return {};
    const std::size_t end = text.find_first_of("\"\\", at);
    // An escape or a missing closing quote gives up. What follows the value is not looked at:
    // {"caption": "Door", and then broken text has the value at 13 and its closing quote at 17,
    // which gives Door.
    if (end == std::string_view::npos || text[end] != '"') return {};
    return std::string(text.substr(at, end - at));
}

}  // namespace

// Decodes the whole text first and scans for a leading caption only when that fails. Text that
// decodes but has no caption gives an empty result without the scan.
std::string softTriggerModule(std::string_view actionText) {
    if (auto event = decodeJsonText<nxGenericEventMetadata>(actionText)) return event->Caption;
    return leadingCaption(actionText);
}

// Credentials go in right after the scheme, escaped so that a ":" or "@" inside them cannot end
// the user info early. If either is empty, or the URL starts with neither lower-case scheme, the
// URL comes back without them. The base URL and the proxy path are joined as they are, with no
// slash added.
std::string legacyEventUrl(std::string_view baseUrl, std::string_view hardwareId, std::string_view user,
                           std::string_view password) {
    std::string url = std::string(baseUrl) + proxyPath(hardwareId, "api/createEvent");
    if (user.empty() || password.empty()) return url;
    const std::string credentials = platform::queryEscape(user) + ":" + platform::queryEscape(password) + "@";
    for (std::string_view scheme : {"http://", "https://"}) {
        if (url.starts_with(scheme)) return url.insert(scheme.size(), credentials);
    }
    return url;
}

std::string maskUrlPasswords(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    for (std::size_t scheme = text.find("://"); scheme != std::string_view::npos;
         scheme = text.find("://", scheme + 3)) {
        // The user info ends at "@"; anything that ends an authority or a JSON string first means
        // there is none.
        std::size_t start = scheme + 3;
        std::size_t end = text.find_first_of("@/?#\"\\ \t\r\n", start);
        if (end == std::string_view::npos || text[end] != '@') continue;
        std::size_t colon = text.find(':', start);
        if (colon == std::string_view::npos || colon + 1 >= end) continue;
        out.append(text.substr(copied, colon + 1 - copied));
        out += kPasswordMask;
        copied = end;
    }
    out.append(text.substr(copied));
    return out;
}

// The source equals the comment of the soft trigger rule with the same ID, so softTriggerMove has
// to change both together.
nxGenericEventMetadata softTriggerEventTexts(std::string_view eventType, std::string_view id) {
    return {std::string(eventType), std::string(id), std::string(kSoftTriggerPrefix) + std::string(id)};
}

// Leaves eventCaption and eventSource unset: in a legacy rule the trigger name also becomes the
// condition's caption, and the source there stays as read.
RuleEdit softTriggerMove(std::string_view newId, std::string_view eventType) {
    RuleEdit edit;
    edit.comment = std::string(kSoftTriggerPrefix) + std::string(newId);
    edit.triggerName = std::string(newId);
    edit.actionEvent = softTriggerEventTexts(eventType, newId);
    return edit;
}

std::string legacySoftTriggerText(const nxGenericEventMetadata& event) {
    const std::pair<std::string_view, const std::string*> members[] = {
        {"caption", &event.Caption}, {"description", &event.Description}, {"source", &event.Source}};
    std::string out;
    for (const auto& [key, value] : members) {
        if (value->empty()) continue;
        // Empty output marks the first member, which opens the object; later ones put a comma
        // first. Caption a and source b, without a description, give three line breaks and one
        // comma.
        out += out.empty() ? "{\n\"" : ",\n\"";
        out += key;
        out += "\": ";
        out += platform::jsonQuote(*value);
    }
    return out.empty() ? "{}" : out + "\n}";
}

// Unlike the legacy text, this writes all three members even when empty, each indented by two
// spaces.
std::string modernSoftTriggerContent(const nxGenericEventMetadata& event) {
    return "{\n  \"caption\": \"" + jsonStringContent(event.Caption) + "\",\n  \"description\": \"" +
           jsonStringContent(event.Description) + "\",\n  \"source\": \"" + jsonStringContent(event.Source) + "\"\n}";
}

// The condition names only the source, the prefix; caption and description stay empty and are left
// out of the encoded text. The hardware ID appears only in the comment.
EventRulesJson legacyCallbackRule(std::string_view prefix, std::string_view hardwareId, std::string_view port,
                                  std::string_view ruleId) {
    ActionParamsJson params = commonActionParams();
    params.Url = "http://:@127.0.0.1:" + std::string(port) + "/api/v1/?callback";
    params.Text = std::string(kCallbackBodyTemplate);
    params.HttpMethod = "POST";

    EventConditionJson condition;
    condition.EventTimestampUsec = "0";
    condition.EventType = "userDefinedEvent";
    condition.ReasonCode = "none";
    condition.ResourceName = std::string(prefix);

    EventRulesJson rule;
    rule.ActionParams = encodeJson(params);
    rule.ActionType = "execHttpRequestAction";
    rule.Comment = std::string(prefix) + std::string(hardwareId);
    rule.EventCondition = encodeJson(condition);
    rule.EventState = "Undefined";
    rule.EventType = "userDefinedEvent";
    rule.ID = std::string(ruleId);
    return rule;
}

ModernEventRule modernCallbackRule(std::string_view prefix, std::string_view hardwareId, std::string_view port,
                                   std::string_view ruleId) {
    ModernEventRule rule;
    rule.ID = std::string(ruleId);
    // Caption and description get a check type but no value; only the source check below carries
    // text.
    rule.Event.Caption.CheckType = std::string(kContainsKeywords);
    rule.Event.Description.CheckType = std::string(kContainsKeywords);
    rule.Event.State = "instant";
    rule.Event.Type = "generic";
    // Set explicitly because a present false is written while an absent optional is left out; the
    // same holds for the interval of 0 below.
    rule.Event.OmitLogging = false;
    rule.Event.Source = {std::string(kContainsKeywords), std::string(prefix)};
    rule.Action.IntervalS = 0;
    rule.Action.Type = "http";
    rule.Action.Auth = ModernAuth{"authBasicAndDigest", "", ""};
    rule.Action.Method = "POST";
    rule.Action.URL = "http://127.0.0.1:" + std::string(port) + "/api/v1/?callback";
    rule.Action.Content = std::string(kCallbackBodyTemplate);
    rule.Enabled = true;
    rule.Comment = std::string(prefix) + std::string(hardwareId);
    return rule;
}

// The trigger's ID goes into the condition and the rule's ID into the rule itself. The schedule's
// 42 hex digits of four set bits each make 168 bits, one for each of the 7 x 24 hours.
EventRulesJson legacySoftTriggerRule(std::string_view id, std::string_view eventType, std::string_view eventUrl,
                                     const SoftTriggerIds& ids) {
    ActionParamsJson params = commonActionParams();
    params.ContentType = "application/json";
    params.Url = std::string(eventUrl);
    params.Text = legacySoftTriggerText(softTriggerEventTexts(eventType, id));
    params.HttpMethod = "POST";

    EventConditionJson condition;
    condition.Caption = std::string(id);
    condition.Description = std::string(kSoftTriggerIcon);
    condition.EventTimestampUsec = "0";
    condition.EventType = "undefinedEvent";
    condition.InputPortId = ids.trigger;
    condition.Metadata.AllUsers = true;
    condition.Metadata.Instigators = softTriggerUsers();
    condition.ReasonCode = "none";

    EventRulesJson rule;
    rule.ActionParams = encodeJson(params);
    rule.ActionType = "execHttpRequestAction";
    rule.Comment = std::string(kSoftTriggerPrefix) + std::string(id);
    rule.EventCondition = encodeJson(condition);
    rule.EventState = "Undefined";
    rule.EventType = "softwareTriggerEvent";
    rule.ID = ids.rule;
    // Every hour of the week.
    rule.Schedule = std::string(42, 'f');
    return rule;
}

ModernEventRule modernSoftTriggerRule(std::string_view id, std::string_view eventType, std::string_view hardwareId,
                                      const std::vector<std::string>& cameras, bool genericEndpoint,
                                      const SoftTriggerIds& ids) {
    ModernEventRule rule;
    rule.ID = ids.rule;
    // No cameras means all devices: an empty list gives acceptAll true and no ids, while one
    // camera gives acceptAll false and that ID.
    rule.Event.Devices.AcceptAll = cameras.empty();
    rule.Event.Devices.IDs = cameras;
    rule.Event.Type = "softTrigger";
    rule.Event.TriggerIcon = std::string(kSoftTriggerIcon);
    rule.Event.TriggerID = ids.trigger;
    rule.Event.TriggerName = std::string(id);
    rule.Event.Users.AcceptAll = false;
    rule.Event.Users.IDs = softTriggerUsers();
    rule.Action.IntervalS = 0;
    rule.Action.Type = "siteHttp";
    rule.Action.Method = "POST";
    rule.Action.Content = modernSoftTriggerContent(softTriggerEventTexts(eventType, id));
    // A path without scheme or host, unlike the full URL of the legacy rule; Action.URL stays
    // empty and is not written.
    rule.Action.Endpoint = "/" + proxyPath(hardwareId, genericEndpoint ? "rest/v4/events/generic" : "api/createEvent");
    rule.Enabled = true;
    rule.Comment = std::string(kSoftTriggerPrefix) + std::string(id);
    return rule;
}

// Shared by both legacy rules; each caller adds its own URL, text and HTTP method, and the soft
// trigger also a content type. Fields left at 0, false or empty are omitted from the encoded
// parameters.
ActionParamsJson commonActionParams() {
    ActionParamsJson params;
    params.AuthType = "authBasicAndDigest";
    params.DurationMs = 5000;
    params.Forced = true;
    params.Fps = 10;
    params.PlayToClient = true;
    params.RecordBeforeMs = 1000;
    params.StreamQuality = "highest";
    return params;
}

}  // namespace vyrn::nx
