// The recent actions table that the timer and schedule status pages share: the named template
// RecentActions of partials/recent-actions.html.
#pragma once

#include <cstddef>
#include <vector>

#include "automation/recent_actions.hpp"

namespace ctemplate {
class TemplateDictionary;
}

namespace vyrn::handlers {

// The status pages list this many of the newest recent actions, whatever the log keeps.
inline constexpr std::size_t kRecentActionsShown = 20;

// Places the table at {{>RECENT_ACTIONS}} of a block's dictionary (or a section within it),
// filled with the entries in their order; nothing shows when there are none.
void includeRecentActions(ctemplate::TemplateDictionary& dict, const std::vector<automation::RecentAction>& actions);

}  // namespace vyrn::handlers
