// Building and changing rule objects of both rule APIs, with the defaults a server fills in.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/error.hpp"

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

}  // namespace vyrn::vms_sim
