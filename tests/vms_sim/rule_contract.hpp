// What the rules engine accepts in a rule sent to it: each event and action type declares its
// fields and which of them it needs. The VMS builds a rule from exactly those fields and refuses
// a rule that holds any other key, or lacks a needed one, with 422:
//   {"error":"2","errorId":"invalidParameter","errorString":"Unexpected field \"<name>\""}
//   {"error":"2","errorId":"invalidParameter","errorString":"Missing required field \"<name>\""}
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vyrn::vms_sim {

using Json = nlohmann::ordered_json;

struct TypeDeclaration {
    std::string_view type;
    std::vector<std::string_view> fields;    // besides "type", which every type declares
    std::vector<std::string_view> required;  // besides "type", which every type requires
};

// The event types and the action types, each once.
const std::vector<TypeDeclaration>& eventTypeDeclarations();
const std::vector<TypeDeclaration>& actionTypeDeclarations();

// Why a rule is refused, as the errorString of the answer; none when it is accepted.
// A whole rule (POST, PUT) is checked as sent: its "event" and "action" must each be an object
// of a known type holding only declared fields and every required one. A PATCH (`stored` is the
// rule it changes) is checked in the parts it sends: their keys against the type they will
// have, the required fields on the event or action as the patch leaves it. Nothing else of a
// rule is checked (its "enabled", "comment", "schedule"...; the members of nested objects).
std::optional<std::string> ruleRefusal(const Json& sent, const Json* stored = nullptr);

}  // namespace vyrn::vms_sim
