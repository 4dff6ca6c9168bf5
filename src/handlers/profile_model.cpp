#include "handlers/profile_model.hpp"

namespace vyrn::handlers {

ProfilesGet selectProfilesGet(std::string_view target) {
    auto query = parseQuery(target);
    auto has = [&](const char* word) {
        return query ? query->contains(word) : target.find(word) != std::string_view::npos;
    };
    if (has("new")) return ProfilesGet::New;
    if (has("edit")) return ProfilesGet::Edit;
    if (!has("delete")) return ProfilesGet::List;
    return ProfilesGet::Delete;
}

std::vector<records::EventRulesJson> mergeEditRules(const std::vector<records::EventRulesJson>& stored,
                                                    const std::vector<records::EventRulesJson>& current) {
    std::vector<records::EventRulesJson> rules;
    std::vector<bool> taken(current.size(), false);
    for (const auto& member : stored) {
        auto [found, index] = db::ContainsRuleset(current, member.ID);
        if (!found || taken[index]) continue;
        taken[index] = true;
        records::EventRulesJson rule = current[index];
        rule.VyrnActivated = member.VyrnActivated;
        rule.VyrnEnabled = member.VyrnEnabled;
        rules.push_back(std::move(rule));
    }
    for (std::size_t i = 0; i < current.size(); ++i) {
        if (!taken[i]) rules.push_back(current[i]);
    }
    db::sortRulesByComment(rules);
    return rules;
}

ProfileForm readProfileForm(const FormPairs& fields, const RuleLoader& loadRule) {
    ProfileForm form;
    auto setFlag = [&](const std::string& id, bool records::EventRulesJson::*flag) {
        auto [found, index] = db::ContainsRuleset(form.Rules, id);
        if (found) {
            form.Rules[index].*flag = true;
            return;
        }
        records::EventRulesJson rule = loadRule(id);
        rule.*flag = true;
        form.Rules.push_back(std::move(rule));
    };
    bool seenName = false, seenOldName = false, seenEnable = false;
    for (const auto& [name, value] : fields) {
        if (name == "rule_enable") {
            setFlag(value, &records::EventRulesJson::VyrnEnabled);
        } else if (name == "rule_include") {
            setFlag(value, &records::EventRulesJson::VyrnActivated);
        } else if (name == "rule_filter") {
            if (!form.Filter) form.Filter = value;
        } else if (name == "delete") {
            if (!form.DeleteName) form.DeleteName = value;
        } else if (name == "profile_name") {
            if (!seenName) form.Name = value;
            seenName = true;
        } else if (name == "profile_name_old") {
            if (!seenOldName) form.OldName = value;
            seenOldName = true;
        } else if (name == "enable_profile") {
            if (!seenEnable) form.Enable = value == "true" ? 1 : 0;
            seenEnable = true;
        }
    }
    return form;
}

}  // namespace vyrn::handlers
