/*
 * Turns a page mode into template sections: New and Edit share FORM_MODE and differ in one further
 * section.
 */
#include "handlers/page_modes.hpp"

#include <ctemplate/template.h>

namespace vyrn::handlers {

void showPageMode(ctemplate::TemplateDictionary& dict, PageMode mode) {
    if (mode == PageMode::List) {
        dict.ShowSection("LIST_MODE");
        return;
    }
    dict.ShowSection("FORM_MODE");
    dict.ShowSection(mode == PageMode::Edit ? "EDIT_MODE" : "NEW_MODE");
}

}  // namespace vyrn::handlers
