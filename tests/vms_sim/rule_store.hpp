// The VMS's event rules, kept in creation order. Each rule stays in the shape of the API that
// last wrote it (legacy ec2 objects, or rules-engine objects); 6.1.0 and 6.1.1 serve both APIs
// over this one store, and each API lists the other's rules converted (rule_shapes.hpp).
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "vms_sim/ids.hpp"

namespace vyrn::vms_sim {

enum class RuleShape {
    Legacy,  // an ec2 rule: eventType, eventCondition text, actionType, actionParams text, ...
    Modern,  // a rules-engine rule: event and action objects with a "type"
};

struct StoredRule {
    std::string id;  // canonicalId()
    RuleShape shape = RuleShape::Modern;
    nlohmann::ordered_json body;  // the whole rule as its API lists it, "id" included
};

class RuleStore {
public:
    const std::vector<StoredRule>& all() const { return rules_; }
    // Looks up by any spelling of the ID (braces or not, any case).
    StoredRule* find(std::string_view id);
    const StoredRule* find(std::string_view id) const;
    // Replaces the rule of that ID in place, or appends it.
    StoredRule& put(std::string_view id, RuleShape shape, nlohmann::ordered_json body);
    bool remove(std::string_view id);

private:
    std::vector<StoredRule> rules_;
};

}  // namespace vyrn::vms_sim
