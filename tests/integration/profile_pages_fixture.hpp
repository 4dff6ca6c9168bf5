// The rule-group pages' tests share this: the request handler in-process with the simulator as
// the VMS holding three plain rules (Door off, Light and Siren on), an administrator logged in,
// and what the tests read back from the store and the simulator.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "db/rule_groups.hpp"
#include "db/settings.hpp"
#include "integration/handler_fixture.hpp"

namespace vyrn::handlers {

constexpr const char* kDoor = "1a2b3c4d-0000-4000-8000-00000000000a";
constexpr const char* kLight = "1a2b3c4d-0000-4000-8000-00000000000b";
constexpr const char* kSiren = "1a2b3c4d-0000-4000-8000-00000000000c";

class ProfilePages : public HandlerFixture {
protected:
    void SetUp() override {
        HandlerFixture::SetUp();
        if (HasFatalFailure()) return;
        db::createSetting(database(), "Port", "8181");

        addPlainRule(kDoor, "Door", false);
        addPlainRule(kLight, "Light", true);
        addPlainRule(kSiren, "Siren", true);

        logInAsAdministrator("/profiles.html");
    }

    bool legacy() const { return legacyRuleApi(); }

    http::HttpResponse get(const std::string& target) { return send("GET", target, {}, token_); }
    http::HttpResponse post(const std::string& target, const std::string& body) {
        return send("POST", target, body, token_);
    }

    // The stored members of a group as "ID:state".
    std::vector<std::string> members(const std::string& group) {
        std::vector<std::string> out;
        for (const auto& r : db::getProfileRules(database(), group))
            out.push_back(r.ID + (r.VyrnEnabled ? ":on" : ":off"));
        return out;
    }
    std::vector<std::string> groupNames() {
        std::vector<std::string> out;
        for (const auto& p : db::getProfiles(database())) out.push_back(p.ProfileId);
        return out;
    }
    std::size_t simRulesWithComment(const std::string& comment) const {
        auto rules = sim_->rules();
        return std::count_if(rules.begin(), rules.end(),
                             [&](const nlohmann::ordered_json& r) { return r.value("comment", "") == comment; });
    }
    std::string queryText(const std::string& sql) {
        auto select = database().prepare(sql);
        std::string out;
        while (select->step() == db::Step::Row) out += (out.empty() ? "" : ",") + select->text(0);
        return out;
    }
    // The requests that changed a rule's state (or any rule) in the VMS, as "METHOD target body".
    std::vector<std::string> ruleWrites() const {
        std::vector<std::string> out;
        for (const auto& r : sim_->requests()) {
            if (r.method == "GET" || r.target.find("login/sessions") != std::string::npos) continue;
            out.push_back(r.method + " " + r.target + " " + r.body);
        }
        return out;
    }
    std::vector<std::string> stateChanges(const std::vector<std::pair<std::string, bool>>& expected) const {
        std::string hw = db::getSetting(database(), "HardwareID");
        std::vector<std::string> out;
        for (const auto& [id, on] : expected) {
            if (legacy()) {
                out.push_back("POST /proxy/https-insecure/{" + hw + "}/ec2/saveEventRule {\"disabled\":" +
                              (on ? "false" : "true") + ",\"id\":\"" + id + "\"}");
            } else {
                out.push_back("PATCH /proxy/https-insecure/{" + hw + "}/rest/v4/events/rules/" + id +
                              " {\"enabled\":" + (on ? "true" : "false") + "}");
            }
        }
        return out;
    }

    // The <input> tag of a rule's switch or check box on a page.
    static std::string inputTag(const std::string& html, const std::string& name, const std::string& id) {
        auto at = html.find("name=\"" + name + "\" value=\"" + id + "\"");
        if (at == std::string::npos) return {};
        auto start = html.rfind("<input", at);
        return html.substr(start, html.find('>', at) + 1 - start);
    }
    static bool checked(const std::string& tag) { return tag.find(" checked") != std::string::npos; }

    // Night: Door on, Siren off, saved the way a browser does: the form first (which brings the
    // VMS's rules into the rule table), then the POST.
    void saveNight() {
        ASSERT_EQ(get("/profiles.html?new").status, 200);
        auto saved = post("/profiles.html", std::string("profile_name=Night&profile_name_old=") +
                                                "&rule_include=" + kDoor + "&rule_enable=" + kDoor +
                                                "&rule_include=%7B" + kSiren + "%7D" + "&rule_enable=" + kLight);
        ASSERT_EQ(saved.status, 200);
        ASSERT_EQ(members("Night"),
                  (std::vector<std::string>{std::string(kDoor) + ":on", std::string(kSiren) + ":off"}));
    }
};

}  // namespace vyrn::handlers
