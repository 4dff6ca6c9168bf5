/*
 * Checks the one canonical spelling of rule IDs, first as a plain text conversion and then as a
 * migration over stored rows. The conversion trims outer white space, takes at most one brace off
 * each end and lowers the case. The migration brings both the rule table and the group links to
 * that spelling, so that the two still match afterwards.
 */
#include "db/rule_ids.hpp"

#include <gtest/gtest.h>

#include "db_fixture.hpp"
#include "support/log_capture.hpp"

namespace vyrn::db {
namespace {

// The order of the steps shows in the results. White space goes before the braces, so "{ Ab C }"
// keeps its inner spaces.
TEST(NormalizeRuleID, TrimsOneBracePairAndLowerCases) {
    struct Case {
        std::string in;
        std::string out;
    };
    // Each brace goes on its own, and only if it is the outermost character: "ABC}" loses its one
    // brace, while "{A}\x85" keeps the closing one because a stray byte follows it. That lone byte
    // is not white space, but the same code point in proper UTF-8, "\xc2\x85", is trimmed.
    const Case cases[] = {
        {"  {3F2A9B1C-4D5E-6F70-8192-A3B4C5D6E7F8}  ", "3f2a9b1c-4d5e-6f70-8192-a3b4c5d6e7f8"},
        {"3f2a9b1c-4d5e-6f70-8192-a3b4c5d6e7f8", "3f2a9b1c-4d5e-6f70-8192-a3b4c5d6e7f8"},
        {"{{ABC}}", "{abc}"},
        {"{ Ab C }", " ab c "},
        {"\xc2\xa0\t{X}\n", "x"},
        {"{\xc3\x84RGER}", "\xc3\xa4rger"},
        {"{}", ""},
        {"", ""},
        {"ABC}", "abc"},
        // Plain ASCII and text with other characters come to the same forms.
        {" \t\n\v\f\r", ""},
        {"\v\f{ID}\r ", "id"},
        {"\x1c{A}", "\x1c{a"},
        {"{A}\x85", "a}\x85"},
        {"{A} \xc2\xa0", "a"},
        {"\xc2\x85{A}", "a"},
    };
    for (const auto& c : cases) EXPECT_EQ(records::normalizeRuleID(c.in), c.out) << c.in;
}

using RuleIdMigrationTest = DbFixture;

// The second and third rule come to the same ID. The row that was canonical already survives with
// its comment.
TEST_F(RuleIdMigrationTest, RewritesBracedIdsAndDropsDuplicates) {
    dbExec(database(),
           "INSERT INTO rule (ID, comment) VALUES "
           "('{AAAAAAAA-0000-0000-0000-000000000001}', 'braced'),"
           "('bbbbbbbb-0000-0000-0000-000000000002', 'canonical'),"
           "('{BBBBBBBB-0000-0000-0000-000000000002}', 'duplicate')");
    dbExec(database(),
           "INSERT INTO profile (profileID, ruleID, activate, enable) VALUES "
           "('Night', '{AAAAAAAA-0000-0000-0000-000000000001}', '1', '1'),"
           "('Night', 'bbbbbbbb-0000-0000-0000-000000000002', '1', '0')");

    testing::LogCapture capture;
    migrateRuleIDsToCanonical(database());
    EXPECT_TRUE(capture.contains("msg=\"Normalized legacy rule IDs in database\" count=2"));

    std::vector<std::string> rules;
    auto select = database().prepare("SELECT ID || ':' || comment FROM rule ORDER BY ID");
    while (select->step() == Step::Row) rules.push_back(select->text(0));
    EXPECT_EQ(rules, (std::vector<std::string>{"aaaaaaaa-0000-0000-0000-000000000001:braced",
                                               "bbbbbbbb-0000-0000-0000-000000000002:canonical"}));

    std::vector<std::string> members;
    auto profile = database().prepare("SELECT ruleID FROM profile ORDER BY ID");
    while (profile->step() == Step::Row) members.push_back(profile->text(0));
    EXPECT_EQ(members, (std::vector<std::string>{"aaaaaaaa-0000-0000-0000-000000000001",
                                                 "bbbbbbbb-0000-0000-0000-000000000002"}));

    // The first run's message holds the same word, so the capture is emptied before the second
    // run.
    capture.clear();
    migrateRuleIDsToCanonical(database());
    EXPECT_FALSE(capture.contains("Normalized")) << "a second run finds nothing to do";
}

}  // namespace
}  // namespace vyrn::db
