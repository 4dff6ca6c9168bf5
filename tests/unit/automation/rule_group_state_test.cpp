// A rule group's members against a rule list: the changes applying it would make, and the state
// the pages show, over a table of groups, rule lists and synchronisation records.
#include "automation/rule_group_state.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace vyrn::automation {
namespace {

using namespace std::chrono_literals;
using WallTime = platform::Clock::WallTime;

// The canonical form of an ID is lower case without braces. The three differ in their last digit
// alone, and the rule list is keyed by this form.
constexpr const char* kDoor = "1a2b3c4d-0000-4000-8000-00000000000a";
constexpr const char* kLight = "1a2b3c4d-0000-4000-8000-00000000000b";
constexpr const char* kSiren = "1a2b3c4d-0000-4000-8000-00000000000c";

// The failure lies 90 seconds after the synchronisation, so an expected asOf tells which of the
// two times the state took.
const WallTime kSynced = WallTime(1'800'000'000s);
const WallTime kFailed = kSynced + 90s;

// A member of the group Night that applying the group would turn on or off; the wanted state is
// stored as 1 or 0.
db::RuleSet link(std::string id, bool enable) { return {"Night", std::move(id), enable ? 1 : 0, 1}; }

// Door on, Light on, Siren off, as the VMS lists them now.
const RulesNow kRules = {
    {kDoor, {"Door", true}},
    {kLight, {"light", true}},
    {kSiren, {"Siren", false}},
};

// Each case runs through the full comparison, the counts and the state, so the three cannot drift
// apart unnoticed.
TEST(RuleGroupState, MembersAgainstTheRuleList) {
    struct Case {
        const char* name;
        std::vector<db::RuleSet> links;
        db::RuleTableSync sync;
        // The comparison: the changes as "comment:from>to", then unchanged and missing.
        std::vector<std::string> changes;
        std::size_t unchanged;
        // Expected in sorted order, whatever the order of the links: one case lists the ID ending
        // in 2 before the one ending in 1.
        std::vector<std::string> missing;
        // The state.
        GroupStateKind kind;
        // What the state reports, which can be less than the comparison finds: while the state is
        // Unknown, differing is 0 even if the comparison lists a change.
        std::size_t differing, missingCount, members;
        // The time of the last synchronisation, or that of the failure if the last one failed;
        // empty if there was neither.
        std::optional<WallTime> asOf;
    };
    // The first time is the last success and the second the failure after it, if there was one.
    const db::RuleTableSync synced{kSynced, std::nullopt};
    const db::RuleTableSync failed{kSynced, kFailed};
    const db::RuleTableSync failedNeverSynced{std::nullopt, kFailed};
    const db::RuleTableSync never{};
    // In the second case Siren is off and wanted on, Light is on and wanted off, and Door already
    // fits: two changes, one unchanged. "light" comes before "Siren" only if case is ignored, as a
    // capital S sorts before a small l by bytes. For a member listed twice the first link decides,
    // so Door is to go off although the second link wants it on. A missing rule outranks a
    // differing one, and a failed or absent synchronisation outranks the comparison.
    const Case cases[] = {
        {"every member in its state",
         {link(kDoor, true), link(kSiren, false)},
         synced,
         {},
         2,
         {},
         GroupStateKind::InEffect,
         0,
         0,
         2,
         kSynced},
        {"some members differ, sorted by comment without regard to case",
         {link(kSiren, true), link(kDoor, true), link(kLight, false)},
         synced,
         {"light:on>off", "Siren:off>on"},
         1,
         {},
         GroupStateKind::Differs,
         2,
         0,
         3,
         kSynced},
        {"IDs in braces and upper case are the same rules",
         {link("{1A2B3C4D-0000-4000-8000-00000000000A}", false), link(" 1a2b3c4d-0000-4000-8000-00000000000c ", false)},
         synced,
         {"Door:on>off"},
         1,
         {},
         GroupStateKind::Differs,
         1,
         0,
         2,
         kSynced},
        {"a member listed twice counts once",
         {link(kDoor, false), link("{" + std::string(kDoor) + "}", true)},
         synced,
         {"Door:on>off"},
         0,
         {},
         GroupStateKind::Differs,
         1,
         0,
         1,
         kSynced},
        {"rules deleted in the VMS: missing, whatever the others' states",
         {link(kDoor, false), link("ffffffff-0000-4000-8000-000000000002", true),
          link("ffffffff-0000-4000-8000-000000000001", true)},
         synced,
         {"Door:on>off"},
         0,
         {"ffffffff-0000-4000-8000-000000000001", "ffffffff-0000-4000-8000-000000000002"},
         GroupStateKind::RulesMissing,
         1,
         2,
         3,
         kSynced},
        {"every member deleted in the VMS",
         {link("ffffffff-0000-4000-8000-000000000001", true)},
         synced,
         {},
         0,
         {"ffffffff-0000-4000-8000-000000000001"},
         GroupStateKind::RulesMissing,
         0,
         1,
         1,
         kSynced},
        {"the last synchronisation failed: unknown since then, however the table compares",
         {link(kDoor, false)},
         failed,
         {"Door:on>off"},
         0,
         {},
         GroupStateKind::Unknown,
         0,
         0,
         1,
         kFailed},
        {"failed without ever having synchronised",
         {link(kDoor, true)},
         failedNeverSynced,
         {},
         1,
         {},
         GroupStateKind::Unknown,
         0,
         0,
         1,
         kFailed},
        {"never synchronised: unknown, without a time",
         {link(kDoor, true)},
         never,
         {},
         1,
         {},
         GroupStateKind::Unknown,
         0,
         0,
         1,
         std::nullopt},
        {"a group without members is in effect", {}, synced, {}, 0, {}, GroupStateKind::InEffect, 0, 0, 0, kSynced},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GroupComparison comparison = compareGroup(c.links, kRules);
        std::vector<std::string> changes;
        for (const auto& change : comparison.changes) {
            // Written as text, such as "Door:on>off", so that a mismatch reads plainly in the
            // test's output.
            changes.push_back(change.comment + ":" + (change.from ? "on" : "off") + ">" + (change.to ? "on" : "off"));
        }
        EXPECT_EQ(changes, c.changes);
        EXPECT_EQ(comparison.unchanged, c.unchanged);
        EXPECT_EQ(comparison.missing, c.missing);

        // The counts alone, as the list takes them, agree with the comparison.
        GroupCounts counts = countGroup(c.links, kRules);
        // countGroup gets to its numbers without building the lists, so it must treat duplicates,
        // spellings of an ID and missing rules just as compareGroup does.
        EXPECT_EQ(counts.differing, comparison.changes.size());
        EXPECT_EQ(counts.unchanged, comparison.unchanged);
        EXPECT_EQ(counts.missing, comparison.missing.size());

        // The state is worked out from the counts and the synchronisation record alone.
        GroupState state = groupState(counts, c.sync);
        EXPECT_EQ(state.kind, c.kind);
        EXPECT_EQ(state.differing, c.differing);
        EXPECT_EQ(state.missing, c.missingCount);
        EXPECT_EQ(state.members, c.members);
        EXPECT_EQ(state.asOf, c.asOf);
    }
}

TEST(RuleGroupState, ChangesCarryTheCanonicalIdAndBothStates) {
    // The link's ID is in braces and upper case, while the change must carry the ID as the rule
    // list spells it.
    GroupComparison comparison = compareGroup({link("{1A2B3C4D-0000-4000-8000-00000000000C}", true)}, kRules);
    ASSERT_EQ(comparison.changes.size(), 1u);
    EXPECT_EQ(comparison.changes[0].id, kSiren);
    EXPECT_EQ(comparison.changes[0].comment, "Siren");
    EXPECT_FALSE(comparison.changes[0].from);
    EXPECT_TRUE(comparison.changes[0].to);
}

// Both rule lists give each rule's state by canonical ID: the stored table by its Disabled column,
// the VMS's list by the unified rule's Enabled.
TEST(RuleGroupState, RuleListsOfTheTableAndOfTheVms) {
    records::EventRulesJson stored;
    stored.ID = "{1A2B3C4D-0000-4000-8000-00000000000A}";
    stored.Comment = "Door";
    // The table stores the opposite of what the rule list holds: Disabled true has to come out as
    // enabled false.
    stored.Disabled = true;
    RulesNow fromTable = rulesNowOf(std::vector<records::EventRulesJson>{stored});
    ASSERT_TRUE(fromTable.contains(kDoor));
    EXPECT_EQ(fromTable.at(kDoor).comment, "Door");
    EXPECT_FALSE(fromTable.at(kDoor).enabled);

    nx::ListedRule listed;
    listed.rule.ID = "{1A2B3C4D-0000-4000-8000-00000000000B}";
    listed.rule.Comment = "Light";
    // Taken over as it is, unlike the table's column. The lookup by kLight also needs the braces
    // and upper case of the ID above to be gone.
    listed.rule.Enabled = true;
    RulesNow fromVms = rulesNowOf(std::vector<nx::ListedRule>{listed});
    ASSERT_TRUE(fromVms.contains(kLight));
    EXPECT_EQ(fromVms.at(kLight).comment, "Light");
    EXPECT_TRUE(fromVms.at(kLight).enabled);
}

}  // namespace
}  // namespace vyrn::automation
