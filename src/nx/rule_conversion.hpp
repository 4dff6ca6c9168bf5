// Conversions of the VMS's legacy and modern rules into the program's unified rule.
#pragma once

#include "nx/json_codec.hpp"
#include "nx/rule_formats.hpp"

namespace vyrn::nx {

// The unified form of a legacy rule. Its "actionParams" and "eventCondition" texts are decoded
// when not empty; one that does not decode leaves its fields empty and is logged at debug level.
// Credentials in the action URL's user info become the action's login and password.
UnifiedEventRule legacyToUnified(const EventRulesJson& rule);

// The unified form of a modern rule. The action's URL and endpoint both come from
// Action.Endpoint (Action.URL is not read); Schedule and System stay empty.
UnifiedEventRule modernToUnified(const ModernEventRule& rule);

}  // namespace vyrn::nx
