// A change to a rule the VMS listed, and the rule it makes in each form: pure, so the bodies a
// save sends are tested byte for byte.
#pragma once

#include <optional>
#include <string>

#include "nx/generic_events.hpp"
#include "nx/rule_formats.hpp"

namespace vyrn::nx {

// What a save changes in a listed rule; what it leaves unset stays as read.
struct RuleEdit {
    std::string comment;
    std::optional<std::string> eventCaption;            // the caption the event filters on
    std::optional<std::string> eventSource;             // the source the event filters on
    std::optional<std::string> triggerName;             // a soft trigger's button
    std::optional<nxGenericEventMetadata> actionEvent;  // the generic event a soft trigger's action sends
};

// The legacy rule changed: the caption, the trigger's name (also the condition's caption, and
// taking its place when both are set) and the source go into the event condition, the event into
// the action's text (written as a legacy soft trigger writes it), each only when that text is
// there and decodes; a text that does not is kept as it is rather than replaced by an empty record.
EventRulesJson editedLegacyRule(EventRulesJson rule, const RuleEdit& edit);

// The modern rule changed; the event replaces the action's content (compact JSON, whatever the
// old content held) only when there is one.
ModernEventRule editedModernRule(ModernEventRule rule, const RuleEdit& edit);

}  // namespace vyrn::nx
