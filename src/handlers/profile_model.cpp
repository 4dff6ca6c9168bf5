/*
 * Computes what the rule-group pages show and what a posted form means, with no database or VMS
 * handle of its own: stored rules are reached through the loader the caller passes. For the edit
 * form, mergeEditRules joins the stored members with the current rules, and unlistedMemberRows
 * adds rows for members the rule table lacks. On a save, readProfileForm collects the rules and
 * dropUnknownRules then checks them against the stored links. The remaining functions turn a
 * group's state and its comparison into text.
 */
#include "handlers/profile_model.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <nlohmann/json.hpp>

#include "platform/calendar_time.hpp"
#include "records/canonical_ids.hpp"

namespace vyrn::handlers {

ProfilesGet selectProfilesGet(std::string_view target) {
    auto query = parseQuery(target);
    // With "edit&name=newsroom" the key test finds no "new" and picks Edit; the raw-text test
    // would find "new" inside the name first.
    auto has = [&](const char* word) {
        return query ? query->contains(word) : target.find(word) != std::string_view::npos;
    };
    if (has("new")) return ProfilesGet::New;
    if (has("edit")) return ProfilesGet::Edit;
    if (has("preview")) return ProfilesGet::Preview;
    if (!has("delete")) return ProfilesGet::List;
    return ProfilesGet::Delete;
}

std::vector<records::EventRulesJson> mergeEditRules(const std::vector<records::EventRulesJson>& stored,
                                                    const std::vector<records::EventRulesJson>& current) {
    std::vector<records::EventRulesJson> rules;
    // Marks the current rules already used, so a member stored twice yields one row and the second
    // loop adds only the rest.
    std::vector<bool> taken(current.size(), false);
    for (const auto& member : stored) {
        auto [found, index] = db::ContainsRuleset(current, member.ID);
        if (!found || taken[index]) continue;
        taken[index] = true;
        // Starting from the current record keeps its comment and other fields up to date; only the
        // two flags belong to the membership.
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
    // Looks for the ID first, so the fields may come in any order: rule_include=A, rule_enable=A,
    // rule_include=B gives two rules, A with both flags set and B with VyrnActivated set.
    auto setFlag = [&](const std::string& id, bool records::EventRulesJson::*flag) {
        auto [found, index] = db::ContainsRuleset(form.Rules, id);
        if (found) {
            form.Rules[index].*flag = true;
            return;
        }
        records::EventRulesJson rule = loadRule(id);
        // Keeping the posted ID lets a later field for the same rule find this entry, and gives
        // dropUnknownRules something to compare with the links.
        if (rule.ID.empty()) rule.ID = id;
        rule.*flag = true;
        form.Rules.push_back(std::move(rule));
    };
    // The names and the switch have plain defaults, so separate flags record that a first value
    // was seen: an empty first profile_name still wins over a filled second one.
    bool seenName = false, seenOldName = false, seenEnable = false;
    for (const auto& [name, value] : fields) {
        if (name == "rule_enable") {
            setFlag(value, &records::EventRulesJson::VyrnEnabled);
        } else if (name == "rule_include") {
            setFlag(value, &records::EventRulesJson::VyrnActivated);
        } else if (name == "rule_filter") {
            // An empty value still sets the optional, so clearing the filter counts as a filter
            // request.
            if (!form.Filter) form.Filter = value;
        } else if (name == "delete") {
            if (!form.DeleteName) form.DeleteName = value;
        } else if (name == "check_rules") {
            form.CheckRules = true;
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

void dropUnknownRules(std::vector<records::EventRulesJson>& rules, const std::vector<db::RuleSet>& members) {
    std::erase_if(rules, [&](const records::EventRulesJson& rule) {
        if (!rule.Comment.empty()) return false;
        // The rule carries the ID as it was posted, so it is brought to canonical form before it
        // is compared with the links' RuleID.
        std::string id = records::normalizeRuleID(rule.ID);
        bool member = std::any_of(members.begin(), members.end(), [&](const db::RuleSet& m) { return m.RuleID == id; });
        return id.empty() || !member;
    });
}

std::vector<records::EventRulesJson> unlistedMemberRows(const std::vector<db::RuleSet>& members,
                                                        const std::vector<records::EventRulesJson>& shown,
                                                        const RuleLoader& loadRule) {
    std::vector<records::EventRulesJson> rows;
    for (const auto& member : members) {
        // A member the rule table knows but the form does not show gets no row here; only one with
        // no record at all does.
        if (db::ContainsRuleset(shown, member.RuleID).first || !loadRule(member.RuleID).ID.empty()) continue;
        records::EventRulesJson row;
        row.ID = member.RuleID;
        row.Comment = member.RuleID;
        // Only a stored 1 sets a flag; any other number reads as off.
        row.VyrnActivated = member.Activate == 1;
        row.VyrnEnabled = member.Enable == 1;
        rows.push_back(std::move(row));
    }
    return rows;
}

namespace {

std::string shownTime(platform::Clock::WallTime when, platform::Clock::WallTime now) {
    using std::chrono::system_clock;
    const std::tm shown = platform::localCalendarTime(system_clock::to_time_t(when)).fields;
    const std::tm today = platform::localCalendarTime(system_clock::to_time_t(now)).fields;
    // The year is compared too, since tm_yday alone would match the same day of another year.
    const bool sameDay = shown.tm_year == today.tm_year && shown.tm_yday == today.tm_yday;
    char text[32];
    // strftime returns the number of characters written, which becomes the string's length; the
    // longer form takes 19 for a four-digit year, well within the buffer.
    return std::string(text, std::strftime(text, sizeof text, sameDay ? "%H:%M:%S" : "%Y-%m-%d %H:%M:%S", &shown));
}

std::string ofMembers(std::size_t count, std::size_t members, std::string_view what) {
    return std::to_string(count) + " of " + std::to_string(members) + " rules " + std::string(what);
}

}  // namespace

GroupStateText groupStateText(const automation::GroupState& state, platform::Clock::WallTime now) {
    using Kind = automation::GroupStateKind;
    GroupStateText text;
    switch (state.kind) {
        case Kind::InEffect: text.label = "In effect", text.tone = "success"; break;
        case Kind::Differs: text.label = "Differs", text.tone = "warning"; break;
        case Kind::RulesMissing: text.label = "Rules missing", text.tone = "danger"; break;
        case Kind::Unknown: text.label = "Unknown", text.tone = "secondary"; break;
    }
    // Both counts can apply: with 4 members, 1 missing and 2 differing, the detail reads "1 of 4
    // rules missing, 2 of 4 rules differ".
    if (state.missing > 0) text.detail = ofMembers(state.missing, state.members, "missing");
    if (state.differing > 0) {
        if (!text.detail.empty()) text.detail += ", ";
        text.detail += ofMembers(state.differing, state.members, "differ");
    }
    // For an unknown state, asOf is the time of the failed read, and its absence means no read
    // yet. A known state without asOf leaves the time empty.
    if (state.kind == Kind::Unknown) {
        text.time = state.asOf ? "read failed at " + shownTime(*state.asOf, now) : "rules not read yet";
    } else if (state.asOf) {
        text.time = "as of " + shownTime(*state.asOf, now);
    }
    return text;
}

std::string groupPreviewJson(std::string_view group, const automation::GroupComparison& comparison) {
    nlohmann::ordered_json preview;
    preview["group"] = group;
    // Set to an array up front, so a comparison without changes gives [] and not null.
    preview["changes"] = nlohmann::ordered_json::array();
    for (const auto& change : comparison.changes) {
        preview["changes"].push_back(
            {{"id", change.id}, {"comment", change.comment}, {"from", change.from}, {"to", change.to}});
    }
    preview["unchanged"] = comparison.unchanged;
    preview["missing"] = comparison.missing;
    // Comments come from the VMS and names from the query, neither of them necessarily UTF-8.
    return preview.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace vyrn::handlers
