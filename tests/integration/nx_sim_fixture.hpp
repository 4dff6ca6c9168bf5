// The VMS client pointed at an in-process simulator of the version given as the test parameter,
// logged in and with the local server's identity stored, as after start-up.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "db/settings.hpp"
#include "nx/local_server.hpp"
#include "nx/soft_trigger_rules.hpp"
#include "nx/vms_client.hpp"
#include "unit/db/db_fixture.hpp"
#include "vms_sim/vms_simulator.hpp"

namespace vyrn::nx {

class NxSimFixture : public db::DbFixture, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        DbFixture::SetUp();
        vms_sim::SimOptions options;
        options.version = GetParam();
        sim_ = std::make_unique<vms_sim::VmsSimulator>(options);
        ASSERT_TRUE(sim_->start().ok());
        db::createSetting(database(), "NxPort", std::to_string(sim_->port()));
        db::createSetting(database(), "Username", sim_->adminName());
        db::createSetting(database(), "Password", sim_->adminPassword());
        setNxTimeouts({std::chrono::milliseconds(1000), std::chrono::milliseconds(2000)});
        refreshLocalServerInfo(vms());
        ASSERT_EQ(db::getSetting(database(), "NxVersion"), sim_->fullVersion());
        ASSERT_FALSE(db::getSetting(database(), "HardwareID").empty());
        sim_->clearRequests();
    }
    void TearDown() override {
        sim_.reset();
        setNxTimeouts({});
        DbFixture::TearDown();
    }

    bool legacyRuleApi() const { return std::string(GetParam()) < "6.1"; }

    // A VMS client of the settings as they are now (each call takes a fresh snapshot, as each
    // operation of the program does).
    VmsClient& vms() {
        vms_.emplace(VmsClient::fromSettings(database()));
        return *vms_;
    }

    // "METHOD /target" of every request since the last clear.
    std::vector<std::string> requestLines() const {
        std::vector<std::string> lines;
        for (const auto& r : sim_->requests()) lines.push_back(r.method + " " + r.target);
        return lines;
    }

    // The simulator's rules whose comment is exactly `comment`.
    std::vector<nlohmann::ordered_json> rulesWithComment(const std::string& comment) const {
        std::vector<nlohmann::ordered_json> found;
        for (const auto& rule : sim_->rules()) {
            if (rule.value("comment", std::string()) == comment) found.push_back(rule);
        }
        return found;
    }

    // A legacy rule's nested JSON text ("eventCondition", "actionParams") as an object.
    static nlohmann::ordered_json nested(const nlohmann::ordered_json& rule, const char* key) {
        return nlohmann::ordered_json::parse(rule.value(key, std::string("{}")));
    }

    // What a listed soft-trigger rule's action sends, in either shape: the legacy action text or
    // the modern action content (the event texts naming its module).
    static std::string softTriggerBody(const nlohmann::ordered_json& rule) {
        if (rule.contains("eventType")) return nested(rule, "actionParams").value("text", "");
        return rule.contains("action") ? rule["action"].value("content", "") : std::string();
    }

    // The modules ("eventRules", "timers") of the buttons named `name` in the simulator, sorted.
    std::vector<std::string> buttonModules(const std::string& name) const {
        std::vector<std::string> modules;
        for (const auto& rule : rulesWithComment("_vyrn_event_trigger_" + name)) {
            modules.push_back(nx::softTriggerModule(softTriggerBody(rule)));
        }
        std::sort(modules.begin(), modules.end());
        return modules;
    }

    // A plain rule in the shape of the version's rule API; its ID as the simulator keeps it.
    std::string addPlainRule(const std::string& id, const std::string& comment, bool enabled = true) {
        using Json = nlohmann::ordered_json;
        Json rule = legacyRuleApi() ? Json{{"id", id},
                                           {"eventType", "userDefinedEvent"},
                                           {"actionType", "showPopupAction"},
                                           {"disabled", !enabled},
                                           {"comment", comment}}
                                    : Json{{"id", id},
                                           {"event", {{"type", "generic"}}},
                                           {"action", {{"type", "desktopNotification"}}},
                                           {"enabled", enabled},
                                           {"comment", comment}};
        auto added = sim_->addRule(rule);
        EXPECT_TRUE(added) << (added ? "" : added.error().text());
        return added ? *added : std::string();
    }

    std::string proxyPrefix() const { return "/proxy/https-insecure/" + sim_->serverId() + "/"; }

    std::unique_ptr<vms_sim::VmsSimulator> sim_;
    std::optional<VmsClient> vms_;
};

inline std::string versionTestName(const ::testing::TestParamInfo<const char*>& info) {
    std::string name = info.param;
    std::replace(name.begin(), name.end(), '.', '_');
    return "v" + name;
}

}  // namespace vyrn::nx
