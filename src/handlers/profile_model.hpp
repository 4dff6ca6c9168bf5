// The pure steps of the rule-group pages: the edit form's rule list and reading a posted form.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/rule_groups.hpp"
#include "db/rule_table.hpp"
#include "handlers/form.hpp"

namespace vyrn::handlers {

// The page a GET of "/profiles.html..." asks for.
enum class ProfilesGet { New, Edit, List, Delete };

// By the query's keys, in this order: "new", "edit", no "delete" (the list), else the delete.
// A group name or rule ID that merely contains one of these words does not count. A query that
// cannot be decoded is tested as raw text instead.
ProfilesGet selectProfilesGet(std::string_view target);

// The edit form's rules: each stored member that is among the current rules, as the current
// record with the member's two flags; then every other current rule unchanged; sorted by comment.
// Members the filter hides or the VMS no longer has are dropped.
std::vector<records::EventRulesJson> mergeEditRules(const std::vector<records::EventRulesJson>& stored,
                                                    const std::vector<records::EventRulesJson>& current);

// What a posted rule-group form asks for.
struct ProfileForm {
    std::vector<records::EventRulesJson> Rules;  // every rule named by rule_enable or rule_include
    std::optional<std::string> Filter;           // rule_filter: the request only sets the filter
    std::optional<std::string> DeleteName;       // delete: a group to delete before saving
    std::string Name;                            // profile_name
    std::string OldName;                         // profile_name_old; empty on a new form
    std::int64_t Enable = 0;                     // 1 when enable_profile is "true"
};

// Looks a rule up by ID; a record with an empty ID when there is none.
using RuleLoader = std::function<records::EventRulesJson(std::string_view id)>;

// Walks the fields: a rule ID already collected (compared in canonical form) gets the flag of
// its field, any other is loaded and appended with it; a rule the loader does not know keeps the
// posted ID and has no comment. Single-valued fields take their first value.
ProfileForm readProfileForm(const FormPairs& fields, const RuleLoader& loadRule);

// Drops the rules the rule table does not know (no comment), except those already among the
// group's stored links: a member the edit form showed while the VMS's rule list could not be read
// is kept until the VMS says otherwise.
void dropUnknownRules(std::vector<records::EventRulesJson>& rules, const std::vector<db::RuleSet>& members);

// The edit form's rows for members the rule table does not have, shown only when the VMS's rule
// list could not be read: the ID stands in for the comment, the flags are the stored ones.
std::vector<records::EventRulesJson> unlistedMemberRows(const std::vector<db::RuleSet>& members,
                                                        const std::vector<records::EventRulesJson>& shown,
                                                        const RuleLoader& loadRule);

}  // namespace vyrn::handlers
