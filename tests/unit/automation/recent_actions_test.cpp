/*
 * Checks the log of recent actions against the two settings that steer it, recentActionsLogging
 * and maxRecentActions. Each test gets a log of its own on the fixture's database, adds entries or
 * initializes it, and reads them back newest first. Settings are changed between calls on the same
 * log, which shows that adding looks them up each time and that a smaller capacity cuts the list
 * at the next entry.
 */
#include "automation/recent_actions.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "db/settings.hpp"
#include "support/log_capture.hpp"
#include "unit/db/db_fixture.hpp"

namespace vyrn::automation {
namespace {

using namespace std::chrono_literals;

class RecentActionsTest : public db::DbFixture {
protected:
    void SetUp() override {
        DbFixture::SetUp();
        log_.emplace(database());
    }
    std::vector<std::string> groups(std::size_t limit = 100) const {
        std::vector<std::string> out;
        for (const auto& a : log_->newest(limit)) out.push_back(a.RuleGroup);
        return out;
    }

    std::optional<RecentActionsLog> log_;  // the test's own, on its database
};

TEST_F(RecentActionsTest, NewestFirstUpToTheCapacityCutAtTheNextEntry) {
    db::createSetting(database(), "recentActionsLogging", "true");
    // With no capacity stored it is 20, so the 21st entry pushes out G1 and leaves G2 as the
    // oldest.
    for (int i = 1; i <= 21; ++i) log_->add("T", "Apply Rule Group", "G" + std::to_string(i), true);
    auto all = groups();
    ASSERT_EQ(all.size(), 20u);
    EXPECT_EQ(all.front(), "G21");
    EXPECT_EQ(all.back(), "G2") << "the oldest went";
    EXPECT_EQ(groups(7).size(), 7u);
    EXPECT_EQ(groups(7).front(), "G21");

    log_->setMaxRecentActions(5);
    EXPECT_EQ(db::getSetting(database(), "maxRecentActions"), "5");
    EXPECT_EQ(groups().size(), 20u) << "not cut until the next entry";
    // The new entry and the four newest old ones make up the capacity of 5; G17 and older go in
    // this one step.
    log_->add("S", "Apply Targets", "rulegroup:Night", true);
    EXPECT_EQ(groups(), (std::vector<std::string>{"rulegroup:Night", "G21", "G20", "G19", "G18"}));

    db::createSetting(database(), "recentActionsLogging", "false");
    log_->add("T", "Apply Rule Group", "ignored", true);
    EXPECT_EQ(groups().front(), "rulegroup:Night") << "off: kept, but nothing added";
}

TEST_F(RecentActionsTest, StartUpDefaultsAndStoredCapacities) {
    testing::LogCapture log(platform::LogLevel::Info);
    // On a database without the two settings this stores their defaults and adds one entry of its
    // own.
    log_->initialize();
    EXPECT_EQ(db::getSetting(database(), "recentActionsLogging"), "true");
    EXPECT_EQ(db::getSetting(database(), "maxRecentActions"), "20");
    auto actions = log_->newest(20);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].TimerId, "System");
    EXPECT_EQ(actions[0].Action, "Recent Actions Logging Initialized");
    EXPECT_EQ(actions[0].RuleGroup, "System");
    // The time is that of the run, so just the length of the text, 19 characters, is compared.
    EXPECT_EQ(actions[0].Timestamp.size(), std::string("2026-12-14 15:04:05").size());
    EXPECT_TRUE(log.contains("msg=\"Recent actions logging initialized\" enabled=true maxActions=20"));

    // A start with logging turned off, on the same database.
    RecentActionsLog restarted(database());
    // Stored before initialize, which must keep the false it finds and add no entry.
    db::createSetting(database(), "recentActionsLogging", "false");
    restarted.initialize();
    EXPECT_EQ(db::getSetting(database(), "recentActionsLogging"), "false");
    EXPECT_TRUE(restarted.newest(20).empty());

    // Text that is not wholly a number, or is negative, reads as 20, but 0 is a valid capacity and
    // is kept.
    for (const auto& [stored, capacity] : std::vector<std::pair<std::string, std::int64_t>>{
             {"abc", 20}, {"", 20}, {"-3", 20}, {"7x", 20}, {"0", 0}, {"50", 50}}) {
        db::createSetting(database(), "maxRecentActions", stored);
        EXPECT_EQ(getMaxRecentActions(database()), capacity) << stored;
    }
}

}  // namespace
}  // namespace vyrn::automation
