// What the program's callback rule in the VMS posts back when a soft trigger is pressed.
#pragma once

#include <string>
#include <string_view>

#include "nx/json_codec.hpp"

namespace vyrn::nx {

// The module names a soft trigger's event carries as its caption.
inline constexpr std::string_view kModuleEventRules = "eventRules";
inline constexpr std::string_view kModuleTimers = "timers";

struct callbackJson {
    std::string Module;      // kModuleEventRules or kModuleTimers
    std::string NameAction;  // the rule group's or timer's name

    static constexpr std::string_view kJsonName = "callbackJson";
    template <class V, class Self>
    static void jsonFields(V& v, Self& r) {
        v.field("module", r.Module, Omit::Never);
        v.field("name_action", r.NameAction, Omit::Never);
    }
};

// The body decoded; anything that does not decode gives empty fields.
callbackJson decodeCallback(std::string_view body);

}  // namespace vyrn::nx
