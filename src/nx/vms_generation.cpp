#include "nx/vms_generation.hpp"

#include "nx/version_gates.hpp"

namespace vyrn::nx {

VmsGeneration vmsGenerationOf(std::string_view version) {
    VmsGeneration generation;
    generation.rules = legacyRuleApiFor(version) ? RuleForm::Legacy : RuleForm::Modern;
    generation.softTriggers = legacySoftTriggerCreateFor(version) ? RuleForm::Legacy : RuleForm::Modern;
    generation.softTriggersPostGenericEvents = versionStrictlyGreaterThan(version, "6.1.2");
    generation.restPath = versionAtLeast(version, "6.2") ? "rest/v4" : "rest/v2";
    generation.adminsByGroups = versionAtLeast(version, "6.0");
    return generation;
}

}  // namespace vyrn::nx
