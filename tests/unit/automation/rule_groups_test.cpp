// The rule-group workflows against a scripted VMS: the write lock is never held while the VMS is
// asked, and the stores end as the workflow says.
#include "automation/rule_groups.hpp"

#include <gtest/gtest.h>

#include <future>
#include <optional>
#include <vector>

#include "automation/automation.hpp"
#include "db/rule_groups.hpp"
#include "db/statements.hpp"
#include "support/fake_vms.hpp"
#include "unit/db/db_fixture.hpp"

namespace vyrn::automation {
namespace {

using namespace std::chrono_literals;

class RuleGroupWorkflows : public db::DbFixture {
protected:
    void SetUp() override {
        DbFixture::SetUp();
        automation_.emplace(database());
    }

    // A 6.2 VMS with no rules that accepts every change. Each request checks, from another thread,
    // that the write lock can be taken while the VMS is being asked.
    nx::VmsClient client() {
        fake_.answerWith([this](const http::HttpsRequest& request) {
            probes_.push_back(std::async(std::launch::async, [this] { return automation_->lockWrites().owns_lock(); }));
            if (probes_.back().wait_for(2s) != std::future_status::ready) ++requestsUnderLock_;
            return testing::reply(200, request.method == "GET" ? "[]" : "{}");
        });
        nx::VmsSettings settings;
        settings.BearerToken = "vms-token";
        settings.NxVersion = "6.2.0";
        settings.HardwareID = "e3c2a1b0-0000-4000-8000-000000000001";
        return fake_.client(database(), settings);
    }
    // Waits for the probes; none may still be blocked once the workflow is done.
    void finishProbes() {
        for (auto& probe : probes_) EXPECT_TRUE(probe.get());
    }
    std::int64_t count(const std::string& sql) {
        auto select = db::prepareOrDie(database(), sql);
        EXPECT_EQ(select.step(), db::Step::Row);
        return select.integer(0);
    }

    testing::FakeVms fake_;
    std::optional<Automation> automation_;  // the test's own; its write lock is the one probed
    std::vector<std::future<bool>> probes_;
    int requestsUnderLock_ = 0;
};

TEST_F(RuleGroupWorkflows, RenameAndDeleteWriteTheStoresWithoutHoldingTheLockAcrossVmsRequests) {
    db::dbExec(database(), "INSERT INTO timerRuleGroup (timerId, ruleGroup, start, stop) VALUES ('T1', 'Night', 1, 0)");
    db::Profile night;
    night.ProfileId = "Night";
    db::createProfile(database(), night);

    nx::VmsClient vms = client();
    db::Profile renamed;
    renamed.ProfileId = "Nacht";
    saveRuleGroup(vms, *automation_, renamed, "Night");
    EXPECT_EQ(count("SELECT count(*) FROM profileState WHERE profileID = 'Night'"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM profileState WHERE profileID = 'Nacht'"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM timerRuleGroup WHERE ruleGroup = 'Nacht'"), 1);

    deleteRuleGroup(vms, *automation_, "Nacht");
    EXPECT_EQ(count("SELECT count(*) FROM profileState"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM timerRuleGroup"), 0);

    finishProbes();
    EXPECT_GT(fake_.requests().size(), 3u) << "the VMS was asked (soft triggers, rule list)";
    EXPECT_EQ(requestsUnderLock_, 0);
}

}  // namespace
}  // namespace vyrn::automation
