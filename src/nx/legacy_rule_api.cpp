// The rule API of VMS versions below 6.1: "ec2/getEventRules", "ec2/saveEventRule" (which both
// creates and saves), "ec2/removeEventRule"; generic events at "api/createEvent".
#include "nx/rule_api.hpp"
#include "nx/rule_api_steps.hpp"
#include "nx/rule_conversion.hpp"
#include "platform/json_text.hpp"

namespace vyrn::nx {

using platform::logDebug;

namespace {

constexpr std::string_view kSaveRule = "ec2/saveEventRule";

class LegacyRuleApi final : public RuleApi {
public:
    std::string_view name() const override { return "Legacy"; }

    platform::Result<std::vector<ListedRule>> list(VmsClient& vms) const override {
        return listRules<EventRulesJson>(vms, "ec2/getEventRules", "getEventRulesLegacy", "Processing legacy rule",
                                         legacyToUnified);
    }

    RuleWrite create(VmsClient& vms, const NewRule& rule, RulePath path) const override {
        return postRule(vms, kSaveRule, path, encodeJson(rule.legacy()));
    }

    NxReply save(VmsClient& vms, const ListedRule& rule, const RuleEdit& edit) const override {
        const auto* record = listedRecord<EventRulesJson>(rule, "legacy");
        if (record == nullptr) return {};
        return vms.setNxAPI(kSaveRule, encodeJson(editedLegacyRule(*record, edit)), "POST");
    }

    platform::Status remove(VmsClient& vms, std::string_view ruleId) const override {
        auto reply = vms.setNxAPI("ec2/removeEventRule", "{\"id\":" + platform::jsonQuote(ruleId) + "}", "POST");
        if (!reply.body) {
            logDebug("Failed to delete event rule via legacy API", {{"ruleID", ruleId}});
            return platform::Error("failed to delete event rule via legacy API");
        }
        logDebug("Successfully deleted event rule via legacy API", {{"ruleID", ruleId}, {"response", *reply.body}});
        return {};
    }

    void setEnabled(VmsClient& vms, std::string_view ruleId, bool enabled) const override {
        if (ruleId.empty()) {
            platform::logWarn("Cannot update NX rule state: missing rule ID");
            return;
        }
        EventRulesSimpleJson change;
        change.Disabled = !enabled;
        change.ID = std::string(ruleId);
        vms.setNxAPI(vms.proxyPath(kSaveRule), encodeJson(change), "POST");
    }

    std::string_view genericEventPath() const override { return "api/createEvent"; }
};

}  // namespace

std::unique_ptr<const RuleApi> makeLegacyRuleApi() { return std::make_unique<LegacyRuleApi>(); }

}  // namespace vyrn::nx
