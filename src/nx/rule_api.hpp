// The VMS's rules through the API of its generation: one interface with a legacy implementation
// (paths "ec2/...", rules whose action parameters and event condition are nested JSON texts) and
// a modern one ("rest/v4/events/rules"). A client chooses once, from the version it was made
// with, which one its rules go through (VmsClient::rules(), and VmsClient::softTriggerRules() for
// the form soft triggers take); callers never ask the version:
//
//   auto listed = vms.rules().list();
//   vms.rules().setEnabled(ruleId, false);
//
// Every operation logs, never raises, and reaches the VMS through the client's wrapper (an answer
// other than 200 shows as a missing body).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "nx/rule_edits.hpp"
#include "nx/rule_formats.hpp"
#include "nx/vms_client.hpp"
#include "platform/error.hpp"

namespace vyrn::nx {

// A rule as the VMS listed it: the program's unified view of it, and the record as read, in the
// form of the API that listed it, which only that API writes back (RuleApi::save).
struct ListedRule {
    UnifiedEventRule rule;
    std::variant<EventRulesJson, ModernEventRule> record;
};

// A rule the program makes, with a builder for each form; the API builds the one of its form.
struct NewRule {
    std::function<EventRulesJson()> legacy;
    std::function<ModernEventRule()> modern;
};

// Where a new rule is posted: to the VMS as addressed, or to the local server through the VMS's
// proxy (VmsClient::proxyPath).
enum class RulePath { Direct, LocalServer };

// What a create sent and what came back.
struct RuleWrite {
    std::string body;
    NxReply reply;
};

class RuleApi {
public:
    virtual ~RuleApi() = default;

    // "Legacy" or "Modern", as log lines name the form.
    virtual std::string_view name() const = 0;
    // Every rule in the VMS's order. An error when the list could not be read (no answer, a status
    // other than 200, a body that does not decode), so a failure is never taken for a VMS
    // without rules.
    virtual platform::Result<std::vector<ListedRule>> list(VmsClient& vms) const = 0;
    // POST of a new rule in this form; the VMS replaces a rule whose ID it holds already.
    virtual RuleWrite create(VmsClient& vms, const NewRule& rule, RulePath path) const = 0;
    // Writes a rule this API listed back, changed by `edit`, under the same ID.
    virtual NxReply save(VmsClient& vms, const ListedRule& rule, const RuleEdit& edit) const = 0;
    virtual platform::Status remove(VmsClient& vms, std::string_view ruleId) const = 0;
    // Switches one rule on or off through the local server's proxy path; an empty ID sends nothing.
    virtual void setEnabled(VmsClient& vms, std::string_view ruleId, bool enabled) const = 0;
    // Where generic events are posted.
    virtual std::string_view genericEventPath() const = 0;
};

// The implementation of each form (legacy_rule_api.cpp, modern_rule_api.cpp).
std::unique_ptr<const RuleApi> makeLegacyRuleApi();
std::unique_ptr<const RuleApi> makeModernRuleApi();

// A client's rule API with the client it sends through, as VmsClient::rules() hands it out; the
// operations are RuleApi's. It refers to the client, so it is used while that client stays put.
class VmsRules {
public:
    VmsRules(const RuleApi& api, VmsClient& vms) : api_(api), vms_(vms) {}

    std::string_view name() const { return api_.name(); }
    platform::Result<std::vector<ListedRule>> list() const { return api_.list(vms_); }
    RuleWrite create(const NewRule& rule, RulePath path) const { return api_.create(vms_, rule, path); }
    NxReply save(const ListedRule& rule, const RuleEdit& edit) const { return api_.save(vms_, rule, edit); }
    platform::Status remove(std::string_view ruleId) const { return api_.remove(vms_, ruleId); }
    void setEnabled(std::string_view ruleId, bool enabled) const { api_.setEnabled(vms_, ruleId, enabled); }
    std::string_view genericEventPath() const { return api_.genericEventPath(); }

private:
    const RuleApi& api_;
    VmsClient& vms_;
};

}  // namespace vyrn::nx
