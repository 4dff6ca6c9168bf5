#include "vms_sim/rule_store.hpp"

#include <algorithm>
#include <cctype>

namespace vyrn::vms_sim {

std::string canonicalRuleId(std::string_view id) {
    while (!id.empty() && (id.front() == '{' || id.front() == ' ')) id.remove_prefix(1);
    while (!id.empty() && (id.back() == '}' || id.back() == ' ')) id.remove_suffix(1);
    std::string out(id);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

StoredRule* RuleStore::find(std::string_view id) {
    std::string key = canonicalRuleId(id);
    for (auto& rule : rules_) {
        if (rule.id == key) return &rule;
    }
    return nullptr;
}

const StoredRule* RuleStore::find(std::string_view id) const { return const_cast<RuleStore*>(this)->find(id); }

StoredRule& RuleStore::put(std::string_view id, nlohmann::ordered_json body) {
    if (StoredRule* existing = find(id)) {
        existing->body = std::move(body);
        return *existing;
    }
    rules_.push_back({canonicalRuleId(id), std::move(body)});
    return rules_.back();
}

bool RuleStore::remove(std::string_view id) {
    std::string key = canonicalRuleId(id);
    return std::erase_if(rules_, [&](const StoredRule& r) { return r.id == key; }) > 0;
}

}  // namespace vyrn::vms_sim
