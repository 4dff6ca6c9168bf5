// The list, new and edit modes of the list-and-form pages (rule groups, timers, schedules).
#pragma once

namespace ctemplate {
class TemplateDictionary;
}

namespace vyrn::handlers {

enum class PageMode { List, New, Edit };

// Shows LIST_MODE, or FORM_MODE with NEW_MODE or EDIT_MODE. ctemplate finds a section shown on a
// parent dictionary but expands it with the parent's values, not those of the row it sits in, so
// every level that uses a mode section inside a row gets the sections itself.
void showPageMode(ctemplate::TemplateDictionary& dict, PageMode mode);

}  // namespace vyrn::handlers
