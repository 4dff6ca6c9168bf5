/*
 * Keeps rules in one vector and finds them by a linear scan on the canonical ID, so braces and
 * case in a caller's ID do not matter. Adding goes through the lookup first, which keeps one entry
 * per ID.
 */
#include "vms_sim/rule_store.hpp"

namespace vyrn::vms_sim {

StoredRule* RuleStore::find(std::string_view id) {
    std::string key = canonicalId(id);
    for (auto& rule : rules_) {
        if (rule.id == key) return &rule;
    }
    return nullptr;
}

const StoredRule* RuleStore::find(std::string_view id) const { return const_cast<RuleStore*>(this)->find(id); }

StoredRule& RuleStore::put(std::string_view id, RuleShape shape, nlohmann::ordered_json body) {
    if (StoredRule* existing = find(id)) {
        existing->shape = shape;
        existing->body = std::move(body);
        return *existing;
    }
    // Growing the vector may move its elements, so pointers and references from earlier calls can
    // dangle.
    rules_.push_back({canonicalId(id), shape, std::move(body)});
    return rules_.back();
}

bool RuleStore::remove(std::string_view id) {
    std::string key = canonicalId(id);
    return std::erase_if(rules_, [&](const StoredRule& r) { return r.id == key; }) > 0;
}

}  // namespace vyrn::vms_sim
