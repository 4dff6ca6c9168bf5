// The fields each event and action type of the modern rule API declares, for the types the
// program writes. The VMS builds a rule from exactly the fields of its event's and its action's
// type, and a strict VMS refuses a rule holding any other key ("Unexpected field"), so the
// program writes nothing else. Reading takes any key.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace vyrn::records {

struct ModernTypeFields {
    std::string_view type;
    std::array<std::string_view, 8> fields;  // besides "type"; unused places empty
};

inline constexpr ModernTypeFields kModernEventTypeFields[] = {
    {"generic", {"state", "source", "caption", "description", "omitLogging"}},
    {"softTrigger", {"triggerId", "triggerName", "triggerIcon", "devices", "users"}},
};

inline constexpr ModernTypeFields kModernActionTypeFields[] = {
    {"http", {"url", "method", "content", "contentType", "headers", "auth", "intervalS"}},
    {"siteHttp", {"endpoint", "method", "content", "intervalS"}},
    {"desktopNotification", {"users", "acknowledge", "intervalS"}},
};

// Whether an event or action of `type` is written with `key`: "type" always, a declared field,
// or any key at all for a type the table does not list (what such a type declares is unknown,
// so nothing is taken away from it).
constexpr bool modernTypeWrites(std::span<const ModernTypeFields> table, std::string_view type, std::string_view key) {
    if (key == "type") return true;
    for (const auto& entry : table) {
        if (entry.type != type) continue;
        for (std::string_view field : entry.fields) {
            if (!field.empty() && field == key) return true;
        }
        return false;
    }
    return true;
}

}  // namespace vyrn::records
