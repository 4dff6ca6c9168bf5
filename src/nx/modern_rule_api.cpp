// The rule API of VMS versions from 6.1 on: "rest/v4/events/rules" to list and create,
// "rest/v4/events/rules/<id>" to save (PATCH of the whole rule), switch (PATCH of "enabled") and
// delete; generic events at "rest/v4/events/generic".
#include "nx/rule_api.hpp"
#include "nx/rule_api_steps.hpp"
#include "nx/rule_conversion.hpp"

namespace vyrn::nx {

using platform::logDebug;

namespace {

constexpr std::string_view kRules = "rest/v4/events/rules";

std::string ruleEndpoint(std::string_view ruleId) { return std::string(kRules) + "/" + std::string(ruleId); }

class ModernRuleApi final : public RuleApi {
public:
    std::string_view name() const override { return "Modern"; }

    platform::Result<std::vector<ListedRule>> list(VmsClient& vms) const override {
        return listRules<ModernEventRule>(vms, kRules, "getEventRulesModern", "Processing modern rule",
                                          modernToUnified);
    }

    RuleWrite create(VmsClient& vms, const NewRule& rule, RulePath path) const override {
        return postRule(vms, kRules, path, encodeJson(rule.modern()));
    }

    NxReply save(VmsClient& vms, const ListedRule& rule, const RuleEdit& edit) const override {
        const auto* record = listedRecord<ModernEventRule>(rule, "modern");
        if (record == nullptr) return {};
        return vms.setNxAPI(ruleEndpoint(record->ID), encodeJson(editedModernRule(*record, edit)), "PATCH");
    }

    platform::Status remove(VmsClient& vms, std::string_view ruleId) const override {
        auto reply = vms.setNxAPI(ruleEndpoint(ruleId), {}, "DELETE");
        if (reply.status == 200 || reply.status == 204) {
            logDebug("Successfully deleted event rule via modern API",
                     {{"ruleID", ruleId}, {"statusCode", reply.status}});
            return {};
        }
        logDebug("Failed to delete event rule via modern API",
                 {{"ruleID", ruleId}, {"statusCode", reply.status}, {"response", reply.body.value_or("")}});
        return platform::Error("failed to delete event rule via modern API: HTTP " + std::to_string(reply.status));
    }

    void setEnabled(VmsClient& vms, std::string_view ruleId, bool enabled) const override {
        if (ruleId.empty()) {
            platform::logWarn("Cannot update NX rule state: missing rule ID");
            return;
        }
        ModernEventRuleSimpleJson change;
        change.Enabled = enabled;
        vms.setNxAPI(vms.proxyPath(ruleEndpoint(ruleId)), encodeJson(change), "PATCH");
    }

    std::string_view genericEventPath() const override { return "rest/v4/events/generic"; }
};

}  // namespace

std::unique_ptr<const RuleApi> makeModernRuleApi() { return std::make_unique<ModernRuleApi>(); }

}  // namespace vyrn::nx
