// What the list-and-form pages (rule groups, timers, schedules) share of their templates
// (templates/partials/forms.html): the list's actions card, the form that holds the entries, each
// entry's frame (in the list a collapsible item, in the new and edit forms a card with the name
// field and the buttons) and the form's closing links.
#pragma once

#include <cstddef>
#include <string_view>

#include "handlers/page_modes.hpp"
#include "handlers/template_registry.hpp"

namespace ctemplate {
class TemplateDictionary;
}

namespace vyrn::handlers {

// What the shared parts say about a family's entries.
struct EntryForms {
    std::string_view key;              // "timer": element IDs ("timer_form", "timer-3"), the name field "timer_name"
    std::string_view noun;             // "Timer": "New Timer", "Timer Configuration", "Timer Name"
    std::string_view nounInText;       // "timer": "No timers yet", "Are you sure you want to delete this timer?"
    std::string_view shortNoun;        // "timer", in "manage this timer"
    std::string_view contents;         // "configuration": what an entry of the list unfolds to show
    std::string_view page;             // "timers.html": the form posts and the links lead there
    bool deleteByLink = true;          // the edit form's Delete is a link to the delete address; else it
                                       // submits the form there by GET
    std::string_view statusPage = {};  // the list's actions card links there: "timer-status.html"
    std::string_view statusIcon = {};  // with this Bootstrap icon, without "bi-"
};

// Places the shared parts of the page's mode in its content: the list's actions card (for a family
// with a status page), the form around the `entries` entries (the list's note when there are none)
// with the frame of each; in the new and edit forms, the frame filled for the form's one entry,
// named `formName`.
void includeEntryForms(TemplateRegistry& templates, ctemplate::TemplateDictionary& content, const EntryForms& family,
                       PageMode mode, std::size_t entries, std::string_view formName);

// In the list, the start of an entry's collapsible body: each entry's own, by its position.
void includeListEntryStart(TemplateRegistry& templates, ctemplate::TemplateDictionary& entry, const EntryForms& family,
                           std::size_t index);

}  // namespace vyrn::handlers
