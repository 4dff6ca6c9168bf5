// Building and changing rule objects of both rule APIs, with the defaults a server fills in,
// and turning a rule of one API into the other's shape.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/error.hpp"
#include "vms_sim/rule_store.hpp"

namespace vyrn::vms_sim {

using Json = nlohmann::ordered_json;

// The canonical ID a saved or created rule gets: the body's "id" (braces and case as the
// client likes) when it has one, else a fresh UUID. Fails on an "id" that is not a UUID.
platform::Result<std::string> ruleIdFor(const Json& body);

// The legacy ec2 rule after an ec2/saveEventRule of `body`: every field of `base` (the stored
// rule, or the defaults for a new one) that `body` does not name is kept. "id" becomes
// "{<id>}"; an eventCondition or actionParams sent as an object is stored as JSON text, the
// form ec2 lists them in.
Json savedLegacyRule(const Json* base, const Json& body, std::string_view canonicalId);

// A new rules-engine rule from a POST body: defaults for the optional fields, then the body,
// with "id" set to the bare ID.
Json createdModernRule(const Json& body, std::string_view canonicalId);

// A PATCH: a JSON merge patch of the stored rule (nested objects merge, null removes), the ID
// unchanged whatever the patch says.
Json patchedModernRule(const Json& stored, const Json& patch);

// A rule in the other API's shape, as 6.1.0 and 6.1.1 list it through the API that did not
// write it. Event and action types become their counterparts (a type without one keeps its
// name); what carries over: soft-trigger name, icon, ID and users; generic-event filters (a
// legacy filter with white space becomes one quoted keyword phrase); HTTP URL, body, method,
// content type and auth type, and the other actions' main text; devices, notified users,
// duration, interval, enabled state, comment; the schedule (legacy: 42 hex digits, one bit per
// hour from Monday 00:00, most significant bit first; rules engine: [{"dayOfWeek" 1-7,
// "startTime","endTime" in seconds}]; empty is always on in both).
Json modernFromLegacy(const Json& legacy, std::string_view canonicalId);
Json legacyFromModern(const Json& modern, std::string_view canonicalId);

// A stored rule as the legacy or the modern rule API lists it.
Json legacyShaped(const StoredRule& rule);

// The "actionParams" a legacy VMS fills in for an action that names none of them.
Json legacyActionParamDefaults();
Json modernShaped(const StoredRule& rule);

}  // namespace vyrn::vms_sim
