/*
 * Keeps rules and rule groups in the database and reads them back sorted by text without regard to
 * letter case. A group is one profileState row plus one profile row per activated rule;
 * createProfile writes both, and the group readers join the links to the rule table to rebuild
 * each member. Rule IDs pass through normalizeRuleID before they are stored or compared, so
 * different spellings of one ID meet. Most failed queries end the process, while those on
 * scheduleTarget and timerRuleGroup only log. getRules calls refreshRules first; the other readers
 * take the tables as they stand.
 */
#include "nx/rule_store.hpp"

#include <map>
#include <utility>

#include "db/db_handle.hpp"
#include "db/rule_ids.hpp"
#include "db/settings.hpp"
#include "db/settings_keys.hpp"
#include "nx/rule_sync.hpp"
#include "nx/soft_triggers.hpp"
#include "platform/log.hpp"
#include "platform/utf8.hpp"

namespace vyrn::nx {

using db::fatalStoreError;
using db::normalizeRuleID;
using db::Statement;
using db::Step;
using platform::logDebug;
using platform::logError;

namespace {

// A statement on the transaction's connection when there is one, else on the pool.
Statement prepareOrDie(std::string_view sql, db::Transaction* tx = nullptr) {
    auto statement = tx ? tx->prepare(sql) : db::handle().prepare(sql);
    // Ends the process on failure, so the dereference below is reached only with a usable
    // statement.
    if (!statement) fatalStoreError(statement.error().text());
    return std::move(*statement);
}

// Calls `each` for every row; a failing step ends the process.
template <class Each>
void forEachRow(Statement& statement, Each each) {
    for (;;) {
        Step step = statement.step();
        if (step == Step::Done) return;
        if (step == Step::Error) fatalStoreError(statement.errorText());
        // The callback gets the statement itself, placed on the current row: it must take what it
        // needs now and must not step it.
        each(statement);
    }
}

void runOrDie(Statement& statement) {
    if (auto error = statement.run()) fatalStoreError(error->text());
}

// Columns ID, comment, eventType, actionType, disabled from `first` on.
EventRulesJson ruleFromRow(const Statement& row, int first = 0) {
    EventRulesJson rule;
    rule.ID = normalizeRuleID(row.text(first));
    rule.Comment = row.text(first + 1);
    rule.EventType = row.text(first + 2);
    rule.ActionType = row.text(first + 3);
    // Any non-zero value counts as disabled, unlike the link flags in memberFromRow, where only 1
    // counts as set.
    rule.Disabled = row.integer(first + 4) != 0;
    return rule;
}

// The exchange sort: for each i, every later j is compared with i and swapped in when smaller.
template <class T, class Key>
void exchangeSort(std::vector<T>& items, Key key) {
    // Keys are lower-cased once per item rather than at each comparison, and must be swapped
    // together with the items to stay aligned.
    std::vector<std::string> keys;
    keys.reserve(items.size());
    for (const auto& item : items) keys.push_back(platform::toLowerUnicode(key(item)));
    // Writing i + 1 < size keeps an empty list from wrapping the unsigned size. The sort is not
    // stable: with keys b(1), b(2), a, the first pass swaps b(1) with a, giving a, b(2), b(1), and
    // the equal keys stay reversed.
    for (std::size_t i = 0; i + 1 < items.size(); ++i) {
        for (std::size_t j = i + 1; j < items.size(); ++j) {
            if (keys[i] > keys[j]) {
                std::swap(keys[i], keys[j]);
                std::swap(items[i], items[j]);
            }
        }
    }
}

// The order is shared by ruleFromRow, which reads by position, and by the insert in
// createDbRuleFromUnified, which binds by position; change all three together.
const std::string kRuleColumns = "ID, comment, eventType, actionType, disabled";

}  // namespace

void sortRulesByComment(std::vector<EventRulesJson>& rules) {
    exchangeSort(rules, [](const EventRulesJson& r) -> const std::string& { return r.Comment; });
}

void sortProfilesById(std::vector<Profile>& profiles) {
    exchangeSort(profiles, [](const Profile& p) -> const std::string& { return p.ProfileId; });
}

// Replaces the stored rule with the same ID, or adds it. Given a transaction, the lookup, delete
// and insert all run on its connection and take effect together at the caller's commit; without
// one, each statement stands alone.
void createDbRuleFromUnified(const UnifiedEventRule& rule, db::Transaction* tx) {
    std::string id = normalizeRuleID(rule.ID);
    if (id.empty()) {
        logDebug("Skipping unified rule with empty ID during createDbRuleFromUnified");
        return;
    }
    if (id != rule.ID) logDebug("Normalized unified rule ID", {{"from", rule.ID}, {"to", id}});

    bool exists = false;
    {
        auto find = prepareOrDie("SELECT ID FROM rule WHERE ID = ?", tx);
        find.bind(1, id);
        Step step = find.step();
        if (step == Step::Error) fatalStoreError(find.errorText());
        exists = step == Step::Row;
    }
    if (exists) {
        auto remove = prepareOrDie("DELETE FROM rule WHERE ID = ?", tx);
        remove.bind(1, id);
        runOrDie(remove);
    }
    auto insert = prepareOrDie("INSERT INTO rule (" + kRuleColumns + ") VALUES (?, ?, ?, ?, ?)", tx);
    // The table stores the opposite flag: an enabled rule is written with disabled = 0.
    insert.bindAll(id, rule.Comment, rule.EventType, rule.ActionType, rule.Enabled ? 0 : 1);
    runOrDie(insert);
}

EventRulesJson getRule(std::string_view id) {
    // Both sides are brought to canonical form, so the lookup does not depend on how the stored ID
    // or the argument is spelled.
    auto select = prepareOrDie("SELECT " + kRuleColumns + " FROM rule WHERE " + db::sqlCanonicalId("ID") +
                               " = ? LIMIT 1");
    select.bind(1, normalizeRuleID(id));
    Step step = select.step();
    if (step == Step::Error) fatalStoreError(select.errorText());
    // An unknown ID gives an empty rule, which callers can recognise by its empty ID.
    if (step == Step::Done) return {};
    return ruleFromRow(select);
}

std::vector<EventRulesJson> getRules() {
    // Must come before the select, so that the rows read below include whatever it changes.
    refreshRules();
    std::string prefix = db::getSetting(db::keys::RulePrefix);
    auto select = prepareOrDie("SELECT " + kRuleColumns + " FROM rule WHERE comment LIKE ? ORDER BY comment ASC");
    // The prefix may stand anywhere in the comment, not just at its start; an empty prefix matches
    // every comment that is not NULL.
    select.bind(1, "%" + prefix + "%");
    std::vector<EventRulesJson> rules;
    forEachRow(select, [&](const Statement& row) {
        EventRulesJson rule = ruleFromRow(row);
        // No group is involved here, so the state to apply starts as the rule's current state, and
        // VyrnActivated stays false.
        rule.VyrnEnabled = !rule.Disabled;
        rules.push_back(std::move(rule));
    });
    sortRulesByComment(rules);
    return rules;
}

namespace {

// Group members joined with the rule table, both sides in canonical form (written as the indexes
// of the two tables are): the rule's five columns, then the link's group, rule ID, activate, enable.
const std::string kMemberQuery =
    "SELECT rule.ID, rule.comment, rule.eventType, rule.actionType, rule.disabled, "
    "profile.profileID, profile.ruleID, profile.activate, profile.enable "
    "FROM profile JOIN rule ON " + db::sqlCanonicalId("rule.ID") + " = " + db::sqlCanonicalId("profile.ruleID");

EventRulesJson memberFromRow(const Statement& row) {
    EventRulesJson rule = ruleFromRow(row);
    // Column 7 is activate and column 8 is enable, passed here in the reverse of their select
    // order. These positions depend on kMemberQuery and must follow any change to its column list.
    RuleSet link{row.text(5), normalizeRuleID(row.text(6)), row.integer(8), row.integer(7)};
    rule.VyrnEnabled = link.Enable == 1;
    rule.VyrnActivated = link.Activate == 1;
    return rule;
}

}  // namespace

std::vector<EventRulesJson> getProfileRules(std::string_view profileName) {
    // The join is an inner one: a link whose rule is no longer in the rule table yields no member.
    auto select = prepareOrDie(kMemberQuery + " WHERE profile.profileID = ?");
    select.bind(1, profileName);
    std::vector<EventRulesJson> rules;
    forEachRow(select, [&](const Statement& row) { rules.push_back(memberFromRow(row)); });
    sortRulesByComment(rules);
    return rules;
}

// Replaces the whole group, so it serves both for a new group and for saving an edited one. Rules
// that are not activated get no link: of three rules with two activated, a later read returns two.
void createProfile(const Profile& p) {
    // One transaction, so a reader never sees the group half written.
    auto tx = db::handle().begin();
    if (!tx) fatalStoreError(tx.error().text());
    // Each statement here takes the transaction; one prepared without it would run on another
    // connection and fall outside the commit.
    auto clearLinks = prepareOrDie("DELETE FROM profile WHERE profileID = ?", &*tx);
    clearLinks.bind(1, p.ProfileId);
    runOrDie(clearLinks);
    auto clearState = prepareOrDie("DELETE FROM profileState WHERE profileID = ?", &*tx);
    clearState.bind(1, p.ProfileId);
    runOrDie(clearState);
    auto state = prepareOrDie("INSERT INTO profileState (profileName, profileID, enabled) VALUES (?, ?, ?)", &*tx);
    // The group's ID doubles as its name, which is why it is bound twice.
    state.bindAll(p.ProfileId, p.ProfileId, p.Enable);
    runOrDie(state);
    for (const auto& rule : p.Rules) {
        if (!rule.VyrnActivated) continue;
        std::string id = normalizeRuleID(rule.ID);
        if (id.empty()) {
            logDebug("Skipping profile rule link with empty ID", {{"profileId", p.ProfileId}});
            continue;
        }
        // Activate is a literal 1 because only activated rules reach this point; enable alone
        // varies.
        auto link = prepareOrDie("INSERT INTO profile (profileID, ruleID, activate, enable) VALUES (?, ?, 1, ?)", &*tx);
        link.bindAll(p.ProfileId, id, rule.VyrnEnabled ? 1 : 0);
        runOrDie(link);
    }
    if (auto error = tx->commit()) fatalStoreError(error->text());
}

namespace {

// The rename statements log their outcome and carry on: a group rename never stops on them.
void renameReferences(std::string_view sql, std::string_view oldProfileId, std::string_view newProfileId,
                      std::string_view failure, std::string_view success) {
    auto statement = db::handle().prepare(sql);
    platform::Status error;
    if (statement) {
        // The new ID is bound first because SET precedes WHERE in the statements: renaming A to B
        // binds B, then A.
        error = statement->bindAll(newProfileId, oldProfileId).run();
    } else {
        error = statement.error();
    }
    if (error) {
        logError(failure, {{"err", error->text()}, {"oldProfileId", oldProfileId}, {"newProfileId", newProfileId}});
        return;
    }
    logDebug(success, {{"oldProfileId", oldProfileId}, {"newProfileId", newProfileId}});
}

void deleteReferences(std::string_view sql, std::string_view id, std::string_view failure) {
    auto statement = db::handle().prepare(sql);
    platform::Status error;
    if (statement) {
        error = statement->bind(1, id).run();
    } else {
        error = statement.error();
    }
    if (error) logError(failure, {{"err", error->text()}, {"profileId", id}});
}

}  // namespace

// The targetType filter leaves targets of other kinds alone even if they carry the same ID. Only
// scheduleTarget changes here; the timer links need updateProfileTimerRuleGroups as well.
void updateProfileScheduleTargets(std::string_view oldProfileId, std::string_view newProfileId) {
    renameReferences("UPDATE scheduleTarget SET targetId = ? WHERE targetType = 'rulegroup' AND targetId = ?",
                     oldProfileId, newProfileId, "Error updating schedule targets for renamed rule group",
                     "Updated schedule targets for renamed rule group");
}

void updateProfileTimerRuleGroups(std::string_view oldProfileId, std::string_view newProfileId) {
    renameReferences("UPDATE timerRuleGroup SET ruleGroup = ? WHERE ruleGroup = ?", oldProfileId, newProfileId,
                     "Error updating timer rule groups for renamed rule group",
                     "Updated timer rule groups for renamed rule group");
}

void deleteProfile(std::string_view id) {
    // Runs while the group's links are still in the profile table, ahead of the deletes below.
    deleteSoftTriggerRules(id);
    deleteReferences("DELETE FROM scheduleTarget WHERE targetType = 'rulegroup' AND targetId = ?", id,
                     "Error deleting schedule targets for rule group");
    deleteReferences("DELETE FROM timerRuleGroup WHERE ruleGroup = ?", id,
                     "Error deleting timer rule groups for rule group");
    // Reached even if the reference deletes above failed, since those only log. The links go, but
    // this statement leaves the rule rows themselves in place.
    auto links = prepareOrDie("DELETE FROM profile WHERE profileID = ?");
    links.bind(1, id);
    runOrDie(links);
    auto state = prepareOrDie("DELETE FROM profileState WHERE profileID = ?");
    state.bind(1, id);
    runOrDie(state);
}

std::vector<Profile> getProfiles() {
    std::vector<Profile> profiles;
    {
        auto select = prepareOrDie("SELECT DISTINCT profileID FROM profileState ORDER BY profileID ASC");
        forEachRow(select, [&](const Statement& row) {
            Profile profile;
            profile.ProfileId = row.text(0);
            profiles.push_back(std::move(profile));
        });
    }
    // Every group's members in one query rather than one per group: the same rows as
    // getProfileRules gives each group.
    std::map<std::string, std::vector<EventRulesJson>, std::less<>> members;
    {
        auto select = prepareOrDie(kMemberQuery);
        // Column 5 is the link's profileID, so each member lands in its own group's list.
        forEachRow(select, [&](const Statement& row) { members[row.text(5)].push_back(memberFromRow(row)); });
    }
    for (auto& profile : profiles) {
        auto found = members.find(profile.ProfileId);
        // A group without members keeps an empty rule list; links whose group has no profileState
        // row are never picked up.
        if (found == members.end()) continue;
        // Moving is fine because the group IDs are distinct, so each list is taken once.
        profile.Rules = std::move(found->second);
        sortRulesByComment(profile.Rules);
    }
    sortProfilesById(profiles);
    return profiles;
}

Profile getProfile(std::string_view id) {
    {
        auto select = prepareOrDie("SELECT profileName FROM profileState WHERE profileName = ? LIMIT 1");
        select.bind(1, id);
        if (select.step() == Step::Error) fatalStoreError(select.errorText());
    }
    // An unknown group comes back with the requested ID and whatever links exist, normally none,
    // rather than as an error.
    Profile profile;
    profile.ProfileId = std::string(id);
    profile.Rules = getProfileRules(profile.ProfileId);
    return profile;
}

// Gives the position of the first match, or -1 with false: a match on the third rule returns
// {true, 2}. Both IDs are normalized, so spelling differences do not matter.
std::pair<bool, int> ContainsRuleset(const std::vector<EventRulesJson>& r, std::string_view ruleID) {
    std::string wanted = normalizeRuleID(ruleID);
    for (std::size_t i = 0; i < r.size(); ++i) {
        if (normalizeRuleID(r[i].ID) == wanted) return {true, static_cast<int>(i)};
    }
    return {false, -1};
}

std::vector<ListItem> getAllListItems() {
    // Ordering by list name first keeps the values of one list next to each other.
    auto select = prepareOrDie("SELECT listName, value FROM lists ORDER BY listName, value");
    std::vector<ListItem> items;
    forEachRow(select, [&](const Statement& row) { items.push_back({row.text(0), row.text(1)}); });
    return items;
}

}  // namespace vyrn::nx
