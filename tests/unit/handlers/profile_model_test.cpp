#include "handlers/profile_model.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <map>

#include "platform/calendar_time.hpp"
#include "platform/text.hpp"
#include "platform/time_text.hpp"

namespace vyrn::handlers {
namespace {

// EventType is built from the comment, so a test can tell from a merged rule which record it was
// copied from.
records::EventRulesJson rule(std::string id, std::string comment, bool enabled = false, bool activated = false) {
    records::EventRulesJson r;
    r.ID = std::move(id);
    r.Comment = std::move(comment);
    r.EventType = "type of " + r.Comment;
    r.VyrnEnabled = enabled;
    r.VyrnActivated = activated;
    return r;
}

// "comment:E/A" per rule, E and A the two flags as 1 or 0.
std::vector<std::string> summary(const std::vector<records::EventRulesJson>& rules) {
    std::vector<std::string> out;
    for (const auto& r : rules) {
        out.push_back(r.Comment + ":" + (r.VyrnEnabled ? "1" : "0") + "/" + (r.VyrnActivated ? "1" : "0"));
    }
    return out;
}

TEST(MergeEditRules, MembersTakeTheCurrentRecordWithTheirFlagsAndTheRestFollowSorted) {
    // The IDs and comments differ in case on purpose. Sorted without regard to case the comments
    // run alarm, beacon, Door, Siren; a plain byte comparison would put Door and Siren first,
    // since capitals precede small letters in ASCII.
    const std::vector<records::EventRulesJson> current = {rule("aa", "Door", true), rule("bb", "alarm", true),
                                                          rule("cc", "Siren", false), rule("dd", "beacon", true)};
    struct Case {
        const char* name;
        std::vector<records::EventRulesJson> stored;
        std::vector<std::string> expected;
    };
    // Rules that are not members keep the flags of the current record, while members take both
    // flags from the stored one. In the second case the stored AA (0/1) overrides the 1/0 of the
    // current aa, and {CC} finds cc. In the last case dd is stored as 0/1 and then as 1/1, and the
    // first entry wins.
    const Case cases[] = {
        {"no stored group: the current rules as they are", {}, {"alarm:1/0", "beacon:1/0", "Door:1/0", "Siren:0/0"}},
        {"a member's state is the group's, not the VMS's",
         {rule("AA", "stale comment", false, true), rule("{CC}", "", true, true)},
         {"alarm:1/0", "beacon:1/0", "Door:0/1", "Siren:1/1"}},
        {"members the filter hides or the VMS lost are dropped",
         {rule("zz", "Gone", true, true), rule("bb", "alarm", false, true)},
         {"alarm:0/1", "beacon:1/0", "Door:1/0", "Siren:0/0"}},
        {"a member listed twice appears once",
         {rule("dd", "beacon", false, true), rule("dd", "beacon", true, true)},
         {"alarm:1/0", "beacon:0/1", "Door:1/0", "Siren:0/0"}},
    };
    for (const auto& c : cases) EXPECT_EQ(summary(mergeEditRules(c.stored, current)), c.expected) << c.name;

    // Index 2 is Door, after alarm and beacon. The stored comment "stale comment" must not reach
    // the result; only the flags come from the stored rule.
    auto merged = mergeEditRules({rule("AA", "stale comment", false, true)}, current);
    EXPECT_EQ(merged[2].ID, "aa") << "the current record, not the stored one";
    EXPECT_EQ(merged[2].EventType, "type of Door");
}

TEST(MergeEditRules, MembersComeFirstBeforeTheExchangeSort) {
    // The exchange sort is not stable: with equal keys the order depends on the order it is
    // given, members first. From [2 "Same", 1 "same", 3 "a"] it gives 3, 1, 2; from the VMS's own
    // order [1, 2, 3] it would give 3, 2, 1.
    const std::vector<records::EventRulesJson> current = {rule("1", "same"), rule("2", "Same"), rule("3", "a")};
    std::vector<std::string> ids;
    // Only rule 2 is stored, so it leads and 1 and 3 follow. "Same" and "same" compare equal and
    // stay put, then "a" changes places with the first element, which leaves 3, 1, 2.
    for (const auto& r : mergeEditRules({rule("2", "", true, true)}, current)) ids.push_back(r.ID);
    EXPECT_EQ(ids, (std::vector<std::string>{"3", "1", "2"}));
}

TEST(ReadProfileForm, CollectsRulesByCanonicalIdAndTakesFirstValues) {
    std::map<std::string, records::EventRulesJson> known = {{"aa", rule("aa", "Door")}, {"bb", rule("bb", "Siren")}};
    std::vector<std::string> loaded;
    RuleLoader load = [&](std::string_view id) {
        loaded.emplace_back(id);
        std::string key = platform::asciiLowered(id);
        if (key.size() > 2 && key.front() == '{') key = key.substr(1, key.size() - 2);
        auto it = known.find(key);
        return it == known.end() ? records::EventRulesJson{} : it->second;
    };
    FormPairs fields = {{"profile_name", "Night"},  {"rule_include", "{AA}"},    {"rule_enable", "aa"},
                        {"rule_enable", "bb"},      {"profile_name_old", "Day"}, {"profile_name", "ignored"},
                        {"enable_profile", "true"}, {"rule_include", "missing"}, {"unknown", "x"}};
    ProfileForm form = readProfileForm(fields, load);
    EXPECT_EQ(form.Name, "Night");
    EXPECT_EQ(form.OldName, "Day");
    EXPECT_EQ(form.Enable, 1);
    EXPECT_FALSE(form.Filter);
    EXPECT_FALSE(form.DeleteName);
    EXPECT_EQ(summary(form.Rules), (std::vector<std::string>{"Door:1/1", "Siren:1/0", ":0/1"}));
    EXPECT_EQ(form.Rules[2].ID, "missing") << "an unknown rule keeps the posted ID";
    EXPECT_EQ(loaded, (std::vector<std::string>{"{AA}", "bb", "missing"})) << "each rule is loaded once";
}

// A member the edit form could only show by its ID (the VMS's rule list could not be read) stays
// in the group; an unknown ID that was no member is not stored.
TEST(UnknownRules, MembersTheTableLacksAreShownByIdAndKept) {
    // The two numbers are the enabled and activated flags: cc with 0 and 1 comes back as cc:0/1.
    const std::vector<db::RuleSet> members = {{"Night", "aa", 1, 1}, {"Night", "cc", 0, 1}, {"Night", "dd", 1, 1}};
    RuleLoader table = [](std::string_view id) {
        return id == "aa" || id == "bb" ? rule(std::string(id), "known") : records::EventRulesJson{};
    };
    // aa is shown from the table; dd is shown already (by the caller); cc is not in the table.
    auto rows = unlistedMemberRows(members, {rule("aa", "Door", true, true), rule("DD", "Dd", true, true)}, table);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].ID, "cc");
    EXPECT_EQ(rows[0].Comment, "cc");
    EXPECT_EQ(summary(rows), (std::vector<std::string>{"cc:0/1"}));

    // {CC} stays because its canonical form is the member cc, and it keeps the posted spelling. ee
    // and the empty ID match no member and are removed from the vector in place.
    std::vector<records::EventRulesJson> posted = {rule("aa", "Door", true, true), rule("{CC}", "", false, true),
                                                   rule("ee", "", true, true), rule("", "", true, true)};
    dropUnknownRules(posted, members);
    std::vector<std::string> ids;
    for (const auto& r : posted) ids.push_back(r.ID);
    EXPECT_EQ(ids, (std::vector<std::string>{"aa", "{CC}"}));
}

TEST(ReadProfileForm, SingleValuedFields) {
    RuleLoader none = [](std::string_view) { return records::EventRulesJson{}; };
    struct Case {
        FormPairs fields;
        std::optional<std::string> filter;
        std::optional<std::string> deleteName;
        std::int64_t enable;
    };
    const Case cases[] = {
        {{{"rule_filter", ""}}, "", std::nullopt, 0},
        {{{"rule_filter", "Door"}, {"rule_filter", "x"}}, "Door", std::nullopt, 0},
        {{{"delete", "Old"}, {"delete", "Other"}, {"enable_profile", "false"}}, std::nullopt, "Old", 0},
        {{{"enable_profile", "TRUE"}}, std::nullopt, std::nullopt, 0},
        {{{"enable_profile", "true"}, {"enable_profile", "false"}}, std::nullopt, std::nullopt, 1},
    };
    for (const auto& c : cases) {
        ProfileForm form = readProfileForm(c.fields, none);
        EXPECT_EQ(form.Filter, c.filter);
        EXPECT_EQ(form.DeleteName, c.deleteName);
        EXPECT_EQ(form.Enable, c.enable);
        EXPECT_TRUE(form.Name.empty());
        EXPECT_FALSE(form.CheckRules);
    }
    EXPECT_TRUE(readProfileForm({{"check_rules", "now"}}, none).CheckRules);
}

// The state's badge, its detail and its time as the list and the edit form show them.
TEST(GroupStateTexts, ByStateWithTheirCountsAndTime) {
    using namespace std::chrono_literals;
    using automation::GroupStateKind;
    // Noon in the local zone, so an hour either side stays on the same day.
    const std::time_t seconds = std::time(nullptr);
    std::tm local = platform::localCalendarTime(seconds).fields;
    local.tm_hour = 12;
    local.tm_min = 0;
    local.tm_sec = 0;
    local.tm_isdst = -1;
    const platform::Clock::WallTime now = std::chrono::system_clock::from_time_t(std::mktime(&local));
    const auto earlier = now - 1h - 2min - 3s;
    const auto lastWeek = now - 7 * 24h;
    const std::string clock = platform::formatTime(earlier, "%H:%M:%S", false);
    struct Case {
        automation::GroupState state;
        GroupStateText text;
    };
    const Case cases[] = {
        {{GroupStateKind::InEffect, 0, 0, 3, earlier}, {"In effect", "success", "", "as of " + clock}},
        {{GroupStateKind::Differs, 1, 0, 3, earlier}, {"Differs", "warning", "1 of 3 rules differ", "as of " + clock}},
        {{GroupStateKind::RulesMissing, 0, 2, 3, earlier},
         {"Rules missing", "danger", "2 of 3 rules missing", "as of " + clock}},
        {{GroupStateKind::RulesMissing, 1, 1, 4, earlier},
         {"Rules missing", "danger", "1 of 4 rules missing, 1 of 4 rules differ", "as of " + clock}},
        {{GroupStateKind::Unknown, 0, 0, 3, earlier}, {"Unknown", "secondary", "", "read failed at " + clock}},
        {{GroupStateKind::Unknown, 0, 0, 3, std::nullopt}, {"Unknown", "secondary", "", "rules not read yet"}},
        {{GroupStateKind::Differs, 2, 0, 2, lastWeek},
         {"Differs", "warning", "2 of 2 rules differ", "as of " + platform::localTimestamp(lastWeek)}},
    };
    for (const auto& c : cases) {
        GroupStateText text = groupStateText(c.state, now);
        SCOPED_TRACE(c.text.label + " " + c.text.detail);
        EXPECT_EQ(text.label, c.text.label);
        EXPECT_EQ(text.tone, c.text.tone);
        EXPECT_EQ(text.detail, c.text.detail);
        EXPECT_EQ(text.time, c.text.time);
    }
    EXPECT_EQ(clock.size(), 8u) << clock;
}

TEST(GroupPreviewJson, ListsTheChangesTheUnchangedCountAndTheMissing) {
    automation::GroupComparison comparison;
    comparison.changes = {{"aa", "Door \"front\" <b>", true, false}, {"bb", "Siren", false, true}};
    comparison.unchanged = 4;
    comparison.missing = {"cc"};
    EXPECT_EQ(groupPreviewJson("Night", comparison),
              R"({"group":"Night","changes":[{"id":"aa","comment":"Door \"front\" <b>","from":true,"to":false},)"
              R"({"id":"bb","comment":"Siren","from":false,"to":true}],"unchanged":4,"missing":["cc"]})");
    EXPECT_EQ(groupPreviewJson("Day", {}), R"({"group":"Day","changes":[],"unchanged":0,"missing":[]})");
    // Text that is not UTF-8 is replaced, never thrown on.
    EXPECT_NE(groupPreviewJson("N\xff", {}).find("\"group\":\"N\xef\xbf\xbd\""), std::string::npos);
}

}  // namespace
}  // namespace vyrn::handlers

namespace vyrn::handlers {
namespace {

TEST(ProfilesGetDispatch, ByQueryKeysInOrder) {
    struct Case {
        const char* target;
        ProfilesGet page;
    };
    const Case cases[] = {
        {"/profiles.html", ProfilesGet::List},
        {"/profiles.html?new", ProfilesGet::New},
        {"/profiles.html?new&error=Rule%20group%20name%20cannot%20contain%20spaces", ProfilesGet::New},
        {"/profiles.html?edit&name=Night", ProfilesGet::Edit},
        {"/profiles.html?edit&name=Night&error=bad", ProfilesGet::Edit},
        {"/profiles.html?edit&new", ProfilesGet::New},
        {"/profiles.html?profile_name=Night&profile_name_old=Night&rule_include=ab&delete=Delete", ProfilesGet::Delete},
        {"/profiles.html?profile_name=&delete=Delete", ProfilesGet::Delete},
        // Names that contain the words are names, not requests.
        {"/profiles.html?edit&name=renewal", ProfilesGet::Edit},
        {"/profiles.html?edit&name=delete_me", ProfilesGet::Edit},
        {"/profiles.html?profile_name=renewal&profile_name_old=renewal&delete=Delete", ProfilesGet::Delete},
        {"/profiles.html?profile_name=credit&delete=Delete", ProfilesGet::Delete},
        {"/profiles.html?name=undelete", ProfilesGet::List},
        // An undecodable query is tested as text, so the edit form can answer it with 400.
        {"/profiles.html?edit&name=%zz", ProfilesGet::Edit},
        {"/profiles.html?delete&name=%zz", ProfilesGet::Delete},
        {"/profiles.html?preview&name=Night", ProfilesGet::Preview},
        {"/profiles.html?preview&name=delete", ProfilesGet::Preview},
        {"/profiles.html?edit&name=preview", ProfilesGet::Edit},
        {"/profiles.html?name=preview", ProfilesGet::List},
    };
    for (const auto& c : cases) EXPECT_EQ(selectProfilesGet(c.target), c.page) << c.target;
}

}  // namespace
}  // namespace vyrn::handlers
