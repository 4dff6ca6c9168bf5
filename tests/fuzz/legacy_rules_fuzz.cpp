// The legacy rule list (VMS below 6.1) as the VMS answers it, and each rule's unified form with
// its action parameters and event condition decoded from their embedded JSON texts.
#include "json_round_trip.hpp"
#include "nx/rule_conversion.hpp"
#include "nx/soft_trigger_rules.hpp"

using namespace vyrn;

namespace {

void convert(const nx::EventRulesJson& rule) {
    nx::UnifiedEventRule unified = nx::legacyToUnified(rule);
    fuzz::check(unified.ID == rule.ID && unified.Enabled == !rule.Disabled, "the rule's own fields carry over",
                rule.ID);
    if (!unified.ActionAuthLogin.empty() || !unified.ActionAuthPassword.empty())
        fuzz::check(unified.ActionURL.find('@') != std::string::npos, "credentials come from a URL's user info",
                    unified.ActionURL);
    // The embedded texts are decoded as the conversion decodes them, round trip included.
    (void)fuzz::decodeAndRoundTrip<nx::ActionParamsJson>(rule.ActionParams);
    (void)fuzz::decodeAndRoundTrip<nx::EventConditionJson>(rule.EventCondition);
    // The module a soft trigger's action names, read also from text that is not JSON.
    (void)nx::softTriggerModule(unified.ActionContent);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::logEveryRecordAsOneLine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::inputText(data, size);
    if (auto rules = fuzz::decodeListAndRoundTrip<nx::EventRulesJson>(text)) {
        for (const auto& rule : *rules) convert(rule);
    } else if (auto rule = fuzz::decodeAndRoundTrip<nx::EventRulesJson>(text)) {
        convert(*rule);
    }
    return 0;
}
