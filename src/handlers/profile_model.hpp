// The pure steps of the rule-group pages: the edit form's rule list, reading a posted form, the
// texts of a group's state and the preview's JSON.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "automation/rule_group_state.hpp"
#include "db/rule_groups.hpp"
#include "db/rule_table.hpp"
#include "handlers/form.hpp"
#include "platform/clock.hpp"

namespace vyrn::handlers {

// The page a GET of "/profiles.html..." asks for.
enum class ProfilesGet { New, Edit, Preview, List, Delete };

// By the query's keys, in this order: "new", "edit", "preview", no "delete" (the list), else the
// delete.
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
    bool CheckRules = false;                     // check_rules: only synchronise the rule table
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

// A group's state as the pages show it.
struct GroupStateText {
    std::string label;   // "In effect", "Differs", "Rules missing", "Unknown"
    std::string tone;    // the badge's Bootstrap colour: "success", "warning", "danger", "secondary"
    std::string detail;  // "1 of 3 rules differ", "2 of 3 rules missing", both, or empty
    std::string time;    // "as of 14:03:12", "read failed at 14:03:12", "rules not read yet"
};
// Times of the day of `now` (local time) are shown as "14:03:12", others with their date.
GroupStateText groupStateText(const automation::GroupState& state, platform::Clock::WallTime now);

// The preview as the API answers it: {"group", "changes": [{"id","comment","from","to"}],
// "unchanged", "missing": [IDs]}, from and to being the rule's enabled state.
std::string groupPreviewJson(std::string_view group, const automation::GroupComparison& comparison);

}  // namespace vyrn::handlers
