// The modern rule list (VMS 6.1 and later) as the VMS answers it, and each rule's unified form.
#include "json_round_trip.hpp"
#include "nx/rule_conversion.hpp"
#include "nx/soft_trigger_rules.hpp"

using namespace vyrn;

namespace {

void convert(const nx::ModernEventRule& rule) {
    nx::UnifiedEventRule unified = nx::modernToUnified(rule);
    fuzz::check(unified.ID == rule.ID && unified.Enabled == rule.Enabled, "the rule's own fields carry over", rule.ID);
    fuzz::check(unified.ActionEndpoint == rule.Action.Endpoint, "the endpoint comes from the action's endpoint",
                unified.ActionEndpoint);
    fuzz::check(unified.ActionAuthPassword == (rule.Action.Auth ? rule.Action.Auth->Password : std::string()),
                "the password comes from the action's auth", rule.ID);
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
    if (auto rules = fuzz::decodeListAndRoundTrip<nx::ModernEventRule>(text)) {
        for (const auto& rule : *rules) convert(rule);
    } else if (auto rule = fuzz::decodeAndRoundTrip<nx::ModernEventRule>(text)) {
        convert(*rule);
    }
    return 0;
}
