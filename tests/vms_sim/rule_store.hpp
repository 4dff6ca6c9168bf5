// The VMS's event rules, in the shape of the rule API the running version serves (legacy ec2
// objects below 6.1, rules-engine objects from 6.1), kept in creation order.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "vms_sim/ids.hpp"

namespace vyrn::vms_sim {

struct StoredRule {
    std::string id;               // canonicalId()
    nlohmann::ordered_json body;  // the whole rule as the API lists it, "id" included
};

class RuleStore {
public:
    const std::vector<StoredRule>& all() const { return rules_; }
    // Looks up by any spelling of the ID (braces or not, any case).
    StoredRule* find(std::string_view id);
    const StoredRule* find(std::string_view id) const;
    // Replaces the rule of that ID in place, or appends it.
    StoredRule& put(std::string_view id, nlohmann::ordered_json body);
    bool remove(std::string_view id);

private:
    std::vector<StoredRule> rules_;
};

}  // namespace vyrn::vms_sim
