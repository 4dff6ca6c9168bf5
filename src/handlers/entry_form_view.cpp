#include "handlers/entry_form_view.hpp"

#include <ctemplate/template.h>

#include <string>

#include "handlers/render.hpp"

namespace vyrn::handlers {

namespace {

constexpr std::string_view kFormsFile = "templates/partials/forms.html";

ctemplate::TemplateDictionary& includePart(TemplateRegistry& templates, ctemplate::TemplateDictionary& dict,
                                           const EntryForms& family, std::string_view part,
                                           std::string_view marker = {}) {
    auto& include = includeNamedTemplate(templates, dict, kFormsFile, part, marker);
    include.SetValue("KEY", std::string(family.key));
    include.SetValue("NOUN", std::string(family.noun));
    include.SetValue("NOUN_IN_TEXT", std::string(family.nounInText));
    include.SetValue("SHORT_NOUN", std::string(family.shortNoun));
    include.SetValue("CONTENTS", std::string(family.contents));
    include.SetValue("PAGE", std::string(family.page));
    return include;
}

}  // namespace

void includeEntryForms(TemplateRegistry& templates, ctemplate::TemplateDictionary& content, const EntryForms& family,
                       PageMode mode, std::size_t entries, std::string_view formName) {
    auto& start = includePart(templates, content, family, "EntriesStart");
    showPageMode(start, mode);
    showPageMode(includePart(templates, content, family, "EntriesEnd"), mode);
    if (mode == PageMode::List) {
        if (entries == 0) start.ShowSection("NO_ENTRIES");
        if (!family.statusPage.empty()) {
            auto& actions = includePart(templates, content, family, "ListActions");
            actions.SetValue("STATUS_PAGE", std::string(family.statusPage));
            actions.SetValue("STATUS_ICON", std::string(family.statusIcon));
        }
        includePart(templates, content, family, "EntryHeadStart");
        includePart(templates, content, family, "EntryBodyEnd", "ENTRY_END");
        return;
    }
    auto& card = includePart(templates, content, family, "FormCardStart", "ENTRY_START");
    card.SetValue("NAME", std::string(formName));
    // The edit form remembers the name it was opened with; a new form has none.
    card.SetValue("NAME_OLD", mode == PageMode::Edit ? std::string(formName) : std::string());
    auto& end = includePart(templates, content, family, "FormCardEnd", "ENTRY_END");
    if (mode == PageMode::Edit) {
        end.SetValue("NAME", std::string(formName));
        end.ShowSection(family.deleteByLink ? "DELETE_LINK" : "DELETE_BUTTON");
    }
}

void includeListEntryStart(TemplateRegistry& templates, ctemplate::TemplateDictionary& entry, const EntryForms& family,
                           std::size_t index) {
    includePart(templates, entry, family, "EntryBodyStart", "ENTRY_START")
        .SetIntValue("INDEX", static_cast<long>(index));
}

}  // namespace vyrn::handlers
