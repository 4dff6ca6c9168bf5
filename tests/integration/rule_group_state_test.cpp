// Each rule group's state in the VMS on the rule-group pages, "Check now", and the preview of
// applying a group (page and API): the request handler in-process, the simulator as the VMS, on
// the legacy and the modern rule API.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "db/rule_table.hpp"
#include "db/settings.hpp"
#include "integration/profile_pages_fixture.hpp"
#include "records/canonical_ids.hpp"

namespace vyrn::handlers {
namespace {

using Json = nlohmann::ordered_json;

// In the VMS: Door off, Light and Siren on. Night: Door on, Light on, Siren off (two differ);
// Day: Door off, Light on (in effect). Both saved through the forms, as a browser does.
class RuleGroupState : public ProfilePages {
protected:
    void SetUp() override {
        ProfilePages::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(get("/profiles.html?new").status, 200);
        ASSERT_EQ(
            post("/profiles.html", std::string("profile_name=Night&rule_include=") + kDoor + "&rule_enable=" + kDoor +
                                       "&rule_include=" + kLight + "&rule_enable=" + kLight + "&rule_include=" + kSiren)
                .status,
            200);
        ASSERT_EQ(post("/profiles.html", std::string("profile_name=Day&rule_include=") + kDoor +
                                             "&rule_include=" + kLight + "&rule_enable=" + kLight)
                      .status,
                  200);
        sim_->clearRequests();
    }

    // Switches a rule in the simulator, as an operator of the VMS would.
    void setInVms(const std::string& id, bool enabled) {
        for (Json rule : sim_->rules()) {
            if (records::normalizeRuleID(rule.value("id", "")) != id) continue;
            if (legacyRuleApi()) {
                rule["disabled"] = !enabled;
            } else {
                rule["enabled"] = enabled;
            }
            ASSERT_TRUE(sim_->addRule(rule));
            return;
        }
        FAIL() << "no rule " << id;
    }

    // The text of the group's state in the list, tags dropped: "Differs 1 of 3 rules differ as of
    // 14:03:12".
    static std::string stateOf(const std::string& html, const std::string& group) {
        auto edit = html.find("href=\"/profiles.html?edit&name=" + group + "\"");
        if (edit == std::string::npos) return "<not listed>";
        auto start = html.rfind("group-state\">", edit);
        if (start == std::string::npos) return "<no state>";
        std::string text;
        bool inTag = false;
        for (char c : html.substr(start, html.rfind("<a ", edit) - start)) {
            if (c == '<') inTag = true;
            if (!inTag) text += c;
            if (c == '>') inTag = false;
        }
        text = std::regex_replace(text.substr(text.find('>') + 1), std::regex("\\s+"), " ");
        return std::regex_replace(text, std::regex("^ | $"), "");
    }
    std::string listedState(const std::string& group) {
        auto list = get("/profiles.html");
        EXPECT_EQ(list.status, 200);
        return stateOf(list.body, group);
    }
    static bool matches(const std::string& text, const std::string& pattern) {
        return std::regex_match(text, std::regex(pattern));
    }

    // Requests other than reads the simulator received since the last clear.
    std::vector<std::string> writes() const {
        std::vector<std::string> out;
        for (const auto& r : sim_->requests()) {
            if (r.method != "GET") out.push_back(r.method + " " + r.target);
        }
        return out;
    }
    // The rule table as "ID:comment:disabled", by ID.
    std::vector<std::string> storedRules() {
        auto select = database().prepare("SELECT ID, comment, disabled FROM rule ORDER BY ID");
        std::vector<std::string> rows;
        while (select->step() == db::Step::Row) {
            rows.push_back(select->text(0) + ":" + select->text(1) + ":" + select->text(2));
        }
        return rows;
    }
};

constexpr const char* kTime = "\\d\\d:\\d\\d:\\d\\d";

TEST_P(RuleGroupState, ListShowsTheStoredStatesAndCheckNowReadsTheVmsAgain) {
    EXPECT_TRUE(matches(listedState("Night"), std::string("Differs 2 of 3 rules differ as of ") + kTime))
        << listedState("Night");
    EXPECT_TRUE(matches(listedState("Day"), std::string("In effect as of ") + kTime)) << listedState("Day");
    EXPECT_TRUE(sim_->requests().empty()) << "the list never asks the VMS";

    // Applying Night reads the rules again, so the list shows what the apply did.
    EXPECT_EQ(get("/api/v1/?eventrules&enable&id=Night").status, 302);
    EXPECT_TRUE(matches(listedState("Night"), std::string("In effect as of ") + kTime)) << listedState("Night");
    EXPECT_TRUE(matches(listedState("Day"), std::string("Differs 1 of 2 rules differ as of ") + kTime));

    // Changed in the VMS: the list keeps the stored states until "Check now".
    setInVms(kSiren, true);
    sim_->clearRequests();
    EXPECT_TRUE(matches(listedState("Night"), std::string("In effect as of ") + kTime));
    EXPECT_TRUE(sim_->requests().empty());
    auto check = post("/profiles.html", "check_rules=now");
    EXPECT_EQ(check.status, 302);
    EXPECT_EQ(check.header("Location"), "/profiles.html");
    EXPECT_FALSE(sim_->requests().empty()) << "the rules were read";
    EXPECT_TRUE(writes().empty()) << "the callback rule is there: nothing to create";
    EXPECT_TRUE(matches(listedState("Night"), std::string("Differs 1 of 3 rules differ as of ") + kTime))
        << listedState("Night");

    // A rule deleted in the VMS.
    ASSERT_TRUE(sim_->removeRule(kDoor));
    EXPECT_EQ(post("/profiles.html", "check_rules=now").status, 302);
    EXPECT_TRUE(matches(listedState("Night"),
                        std::string("Rules missing 1 of 3 rules missing, 1 of 3 rules differ as of ") + kTime))
        << listedState("Night");
    EXPECT_TRUE(matches(listedState("Day"), std::string("Rules missing 1 of 2 rules missing as of ") + kTime));

    // A synchronisation that fails is not an empty list: the table stays, the states are unknown.
    const auto stored = storedRules();
    sim_->setDown(true);
    EXPECT_EQ(post("/profiles.html", "check_rules=now").status, 302);
    EXPECT_TRUE(matches(listedState("Night"), std::string("Unknown read failed at ") + kTime)) << listedState("Night");
    EXPECT_TRUE(matches(listedState("Day"), std::string("Unknown read failed at ") + kTime));
    EXPECT_EQ(storedRules(), stored);
    sim_->setDown(false);
    EXPECT_EQ(post("/profiles.html", "check_rules=now").status, 302);
    EXPECT_TRUE(matches(listedState("Day"), std::string("Rules missing 1 of 2 rules missing as of ") + kTime));
}

TEST_P(RuleGroupState, EditFormShowsTheGroupsStateAfterItsSynchronisation) {
    setInVms(kDoor, true);
    setInVms(kSiren, false);
    auto form = get("/profiles.html?edit&name=Night");
    ASSERT_EQ(form.status, 200);
    EXPECT_NE(form.body.find("State in the VMS: <span class=\"badge text-bg-success\">In effect</span>"),
              std::string::npos);
    // Members the rule filter hides are members all the same.
    db::createSetting(database(), "rulePrefix", "Door");
    form = get("/profiles.html?edit&name=Night");
    EXPECT_EQ(form.body.find(">Siren<"), std::string::npos) << "hidden by the filter";
    EXPECT_NE(form.body.find("State in the VMS: <span class=\"badge text-bg-success\">In effect</span>"),
              std::string::npos);
    EXPECT_EQ(get("/profiles.html?new").body.find("State in the VMS"), std::string::npos);
    EXPECT_EQ(get("/profiles.html?edit&name=Nobody").body.find("State in the VMS"), std::string::npos);
}

// The preview reads the VMS afresh, lists exactly the members that applying would switch, and
// writes nothing: no request but reads reaches the VMS, the rule table and its record stay.
TEST_P(RuleGroupState, PreviewListsExactlyTheChangesAndWritesNothing) {
    setInVms(kLight, false);  // since the table was filled: the preview must see it
    const auto stored = storedRules();
    const auto sync = db::getRuleTableSync(database());
    sim_->clearRequests();

    auto api = get("/api/v1/?preview&id=Night");
    ASSERT_EQ(api.status, 200) << api.body;
    EXPECT_EQ(api.header("Content-Type"), "application/json");
    EXPECT_EQ(api.header("Cache-Control"), "no-store");
    EXPECT_EQ(Json::parse(api.body),
              Json::parse(std::string(R"({"group":"Night","changes":[)") + R"({"id":")" + kDoor +
                          R"(","comment":"Door","from":false,"to":true},)" + R"({"id":")" + kLight +
                          R"(","comment":"Light","from":false,"to":true},)" + R"({"id":")" + kSiren +
                          R"(","comment":"Siren","from":true,"to":false}],)" + R"("unchanged":0,"missing":[]})"));

    auto page = get("/profiles.html?preview&name=Night");
    ASSERT_EQ(page.status, 200);
    for (const char* id : {kDoor, kLight, kSiren}) {
        EXPECT_NE(page.body.find("<tr data-rule-id=\"" + std::string(id) + "\">"), std::string::npos) << id;
    }
    EXPECT_NE(page.body.find("changes <strong>3</strong> rules"), std::string::npos);
    EXPECT_NE(page.body.find("<strong>0</strong> are already in their state"), std::string::npos);

    EXPECT_FALSE(sim_->requests().empty()) << "the VMS was read";
    EXPECT_TRUE(writes().empty()) << ::testing::PrintToString(writes());
    EXPECT_EQ(storedRules(), stored);
    EXPECT_EQ(db::getRuleTableSync(database()).syncedAt, sync.syncedAt);
    EXPECT_EQ(db::getRuleTableSync(database()).failedAt, sync.failedAt);

    // Day: Door off is right, Light off differs.
    auto day = Json::parse(get("/api/v1/?preview&id=Day").body);
    EXPECT_EQ(day["changes"].size(), 1u);
    EXPECT_EQ(day["changes"][0]["id"], kLight);
    EXPECT_EQ(day["unchanged"], 1);

    // "Apply now" is the group's apply link: afterwards there is nothing left to change.
    const std::string applyNow = "/api/v1/?eventrules&enable&id=Night";
    EXPECT_NE(page.body.find("href=\"" + applyNow + "\""), std::string::npos);
    EXPECT_EQ(get(applyNow).status, 302);
    EXPECT_FALSE(writes().empty());
    auto after = Json::parse(get("/api/v1/?preview&id=Night").body);
    EXPECT_TRUE(after["changes"].empty()) << after.dump();
    EXPECT_EQ(after["unchanged"], 3);
}

TEST_P(RuleGroupState, PreviewOfAnUnknownGroupOrWithoutTheVmsIsAnError) {
    auto api = get("/api/v1/?preview&id=Nobody");
    EXPECT_EQ(api.status, 404);
    EXPECT_EQ(Json::parse(api.body)["error"], "There is no rule group named \"Nobody\".");
    EXPECT_EQ(get("/api/v1/?preview").status, 404);
    auto page = get("/profiles.html?preview&name=Nobody");
    EXPECT_EQ(page.status, 404);
    EXPECT_NE(page.body.find("There is no rule group named &quot;Nobody&quot;."), std::string::npos);
    EXPECT_TRUE(sim_->requests().empty()) << "an unknown group asks the VMS nothing";

    // Rules deleted in the VMS are named, and never counted as changes.
    ASSERT_TRUE(sim_->removeRule(kSiren));
    auto missing = Json::parse(get("/api/v1/?preview&id=Night").body);
    EXPECT_EQ(missing["missing"], Json::array({kSiren}));
    EXPECT_EQ(missing["changes"].size(), 1u);
    EXPECT_NE(get("/profiles.html?preview&name=Night").body.find("<li>Siren</li>"), std::string::npos)
        << "named by the comment last stored";

    sim_->setDown(true);
    api = get("/api/v1/?preview&id=Night");
    EXPECT_EQ(api.status, 502);
    Json error = Json::parse(api.body);
    EXPECT_FALSE(error.contains("changes")) << "never an empty change list";
    EXPECT_NE(error.value("error", "").find("failed to read the VMS's rules"), std::string::npos) << api.body;
    page = get("/profiles.html?preview&name=Night");
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("The rule list could not be read from the VMS"), std::string::npos);
    EXPECT_EQ(page.body.find("Apply now"), std::string::npos);
    EXPECT_EQ(page.body.find("data-rule-id"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Versions, RuleGroupState, ::testing::Values("5.1.5", "6.1.1", "6.2.0"), nx::versionTestName);

}  // namespace
}  // namespace vyrn::handlers
