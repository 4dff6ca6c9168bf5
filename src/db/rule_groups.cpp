/*
 * Stores and reads rule groups, which are spread over two tables: profileState has a row for the
 * group itself, profile has a row for each rule linked to it. Reads join the links with the rule
 * table and sort in memory; createProfile replaces a group's rows in one transaction. Renames and
 * deletions also reach the schedule and timer tables that refer to a group by its ID. Failures
 * there are only logged, while those on the group's own tables go through the helpers that end in
 * a fatal error.
 */
#include "db/rule_groups.hpp"

#include <map>
#include <utility>

#include "db/exchange_sort.hpp"
#include "db/rule_ids.hpp"
#include "db/rule_rows.hpp"
#include "db/rule_table.hpp"
#include "db/statements.hpp"
#include "platform/log.hpp"

namespace vyrn::db {

using platform::logDebug;
using platform::logError;

// exchangeSort is not stable, so IDs that differ only in case end up in an order that depends on
// the order they came in.
void sortProfilesById(std::vector<Profile>& profiles) {
    exchangeSort(profiles, [](const Profile& p) -> const std::string& { return p.ProfileId; });
}

namespace {

// Group members joined with the rule table, both sides in canonical form (written as the indexes
// of the two tables are): the rule's five columns, then the link's group, rule ID, activate, enable.
const std::string kMemberQuery =
    "SELECT rule.ID, rule.comment, rule.eventType, rule.actionType, rule.disabled, "
    "profile.profileID, profile.ruleID, profile.activate, profile.enable "
    "FROM profile JOIN rule ON " +
    sqlCanonicalId("rule.ID") + " = " + sqlCanonicalId("profile.ruleID");

EventRulesJson memberFromRow(const Statement& row) {
    EventRulesJson rule = ruleFromRow(row);
    // kMemberQuery selects activate (7) before enable (8), but RuleSet takes enable first, hence 8
    // before 7.
    RuleSet link{row.text(5), records::normalizeRuleID(row.text(6)), row.integer(8), row.integer(7)};
    rule.VyrnEnabled = link.Enable == 1;
    rule.VyrnActivated = link.Activate == 1;
    return rule;
}

}  // namespace

// The inner join drops links whose rule is not in the rule table; getProfileLinks still returns
// those.
std::vector<EventRulesJson> getProfileRules(Database& db, std::string_view profileName) {
    auto select = prepareOrDie(db, kMemberQuery + " WHERE profile.profileID = ?");
    select.bind(1, profileName);
    std::vector<EventRulesJson> rules;
    forEachRow(db, select, [&](const Statement& row) { rules.push_back(memberFromRow(row)); });
    sortRulesByComment(rules);
    return rules;
}

namespace {

// linksOf reads these columns by position, so their order and its indexes must change together.
constexpr std::string_view kLinkColumns = "SELECT profileID, ruleID, enable, activate FROM profile";

// Expects a statement that starts with kLinkColumns and has its parameters already bound.
std::vector<RuleSet> linksOf(Database& db, Statement& select) {
    std::vector<RuleSet> links;
    forEachRow(db, select, [&](const Statement& row) {
        links.push_back({row.text(0), records::normalizeRuleID(row.text(1)), row.integer(2), row.integer(3)});
    });
    return links;
}

}  // namespace

// SQLite sorts by the rule ID as stored, before linksOf normalizes it, so the order follows the
// stored spelling.
std::vector<RuleSet> getProfileLinks(Database& db, std::string_view profileName) {
    auto select = prepareOrDie(db, std::string(kLinkColumns) + " WHERE profileID = ? ORDER BY ruleID");
    select.bind(1, profileName);
    return linksOf(db, select);
}

std::vector<RuleSet> getAllProfileLinks(Database& db) {
    auto select = prepareOrDie(db, std::string(kLinkColumns) + " ORDER BY profileID, ruleID");
    return linksOf(db, select);
}

// Asks profileState rather than profile, so a group without any linked rules still counts as
// existing.
bool hasProfile(Database& db, std::string_view profileName) {
    auto select = prepareOrDie(db, "SELECT 1 FROM profileState WHERE profileID = ? LIMIT 1");
    select.bind(1, profileName);
    Step step = select.step();
    if (step == Step::Error) fatalStoreError(db, select.errorText());
    return step == Step::Row;
}

// Deletes the group's rows before inserting, so saving an existing ID replaces the group instead
// of adding to it.
void createProfile(Database& db, const Profile& p) {
    // One transaction, so a reader never sees the group half written.
    Transaction tx = beginOrDie(db);
    // Every statement here gets &tx to run on the transaction's connection. Without it, a write
    // would lease another connection and wait for the write lock that this transaction holds.
    auto clearLinks = prepareOrDie(db, "DELETE FROM profile WHERE profileID = ?", &tx);
    clearLinks.bind(1, p.ProfileId);
    runOrDie(db, clearLinks);
    auto clearState = prepareOrDie(db, "DELETE FROM profileState WHERE profileID = ?", &tx);
    clearState.bind(1, p.ProfileId);
    runOrDie(db, clearState);
    auto state = prepareOrDie(db, "INSERT INTO profileState (profileName, profileID, enabled) VALUES (?, ?, ?)", &tx);
    // The ID fills both profileName and profileID, which is why getProfile can look a group up by
    // profileName.
    state.bindAll(p.ProfileId, p.ProfileId, p.Enable);
    runOrDie(db, state);
    for (const auto& rule : p.Rules) {
        // Only activated rules get a link, so activate is a literal 1 below and a missing link
        // means not activated. A rule that is activated but not enabled is stored as activate 1,
        // enable 0.
        if (!rule.VyrnActivated) continue;
        std::string id = records::normalizeRuleID(rule.ID);
        if (id.empty()) {
            logDebug("Skipping profile rule link with empty ID", {{"profileId", p.ProfileId}});
            continue;
        }
        auto link =
            prepareOrDie(db, "INSERT INTO profile (profileID, ruleID, activate, enable) VALUES (?, ?, 1, ?)", &tx);
        link.bindAll(p.ProfileId, id, rule.VyrnEnabled ? 1 : 0);
        runOrDie(db, link);
    }
    commitOrDie(db, tx);
}

namespace {

// The rename statements log their outcome and carry on: a group rename never stops on them.
void renameReferences(Database& db, std::string_view sql, std::string_view oldProfileId, std::string_view newProfileId,
                      std::string_view failure, std::string_view success) {
    // The new ID is passed first because the first placeholder stands in SET and the second in
    // WHERE: renaming a to b sets b where the column holds a. Matching no rows is a success too.
    platform::Status status = runStatement(db, sql, newProfileId, oldProfileId);
    if (!status.ok()) {
        logError(failure,
                 {{"err", status.error().text()}, {"oldProfileId", oldProfileId}, {"newProfileId", newProfileId}});
        return;
    }
    logDebug(success, {{"oldProfileId", oldProfileId}, {"newProfileId", newProfileId}});
}

void deleteReferences(Database& db, std::string_view sql, std::string_view id, std::string_view failure) {
    platform::Status status = runStatement(db, sql, id);
    if (!status.ok()) logError(failure, {{"err", status.error().text()}, {"profileId", id}});
}

}  // namespace

// The targetType condition leaves alone targets of other kinds that happen to have the same ID.
void updateProfileScheduleTargets(Database& db, std::string_view oldProfileId, std::string_view newProfileId) {
    renameReferences(db, "UPDATE scheduleTarget SET targetId = ? WHERE targetType = 'rulegroup' AND targetId = ?",
                     oldProfileId, newProfileId, "Error updating schedule targets for renamed rule group",
                     "Updated schedule targets for renamed rule group");
}

void updateProfileTimerRuleGroups(Database& db, std::string_view oldProfileId, std::string_view newProfileId) {
    renameReferences(db, "UPDATE timerRuleGroup SET ruleGroup = ? WHERE ruleGroup = ?", oldProfileId, newProfileId,
                     "Error updating timer rule groups for renamed rule group",
                     "Updated timer rule groups for renamed rule group");
}

// Clears the references first, then the links and the group's own row. The rules themselves stay
// in the rule table.
void deleteProfile(Database& db, std::string_view id) {
    deleteReferences(db, "DELETE FROM scheduleTarget WHERE targetType = 'rulegroup' AND targetId = ?", id,
                     "Error deleting schedule targets for rule group");
    deleteReferences(db, "DELETE FROM timerRuleGroup WHERE ruleGroup = ?", id,
                     "Error deleting timer rule groups for rule group");
    auto links = prepareOrDie(db, "DELETE FROM profile WHERE profileID = ?");
    links.bind(1, id);
    runOrDie(db, links);
    auto state = prepareOrDie(db, "DELETE FROM profileState WHERE profileID = ?");
    state.bind(1, id);
    runOrDie(db, state);
}

std::vector<Profile> getProfiles(Database& db) {
    std::vector<Profile> profiles;
    {
        // The block ends the statement, which gives its connection back to the pool before the
        // next query leases one.
        auto select = prepareOrDie(db, "SELECT DISTINCT profileID FROM profileState ORDER BY profileID ASC");
        forEachRow(db, select, [&](const Statement& row) {
            Profile profile;
            profile.ProfileId = row.text(0);
            profiles.push_back(std::move(profile));
        });
    }
    // Every group's members in one query rather than one per group: the same rows as
    // getProfileRules gives each group.
    std::map<std::string, std::vector<EventRulesJson>, std::less<>> members;
    {
        auto select = prepareOrDie(db, kMemberQuery);
        // Groups the rows by the link's profileID. Links whose group has no profileState row are
        // collected too, but the loop below never looks them up.
        forEachRow(db, select, [&](const Statement& row) { members[row.text(5)].push_back(memberFromRow(row)); });
    }
    for (auto& profile : profiles) {
        auto found = members.find(profile.ProfileId);
        if (found == members.end()) continue;
        // Moving the members out is fine because DISTINCT makes each ID occur once, so no later
        // group needs the same entry.
        profile.Rules = std::move(found->second);
        sortRulesByComment(profile.Rules);
    }
    // Puts the groups in display order, which ignores case: given B and then a, the keys b and a
    // are out of order, so the two swap.
    sortProfilesById(profiles);
    return profiles;
}

Profile getProfile(Database& db, std::string_view id) {
    {
        auto select = prepareOrDie(db, "SELECT profileName FROM profileState WHERE profileName = ? LIMIT 1");
        select.bind(1, id);
        // Only an error matters here; whether a row came back is not looked at. An unknown ID
        // therefore still yields a Profile carrying that ID, and hasProfile is the call that tells
        // the two cases apart.
        if (select.step() == Step::Error) fatalStoreError(db, select.errorText());
    }
    Profile profile;
    profile.ProfileId = std::string(id);
    profile.Rules = getProfileRules(db, profile.ProfileId);
    return profile;
}

}  // namespace vyrn::db
