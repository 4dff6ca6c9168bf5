// The rule-group page's sections: the mode, the groups and their rule rows.
#include <ctemplate/template.h>

#include "handlers/entry_form_view.hpp"
#include "handlers/page_modes.hpp"
#include "handlers/profile_pages.hpp"
#include "handlers/render.hpp"

namespace vyrn::handlers {

namespace {

void fillRule(ctemplate::TemplateDictionary& row, const records::EventRulesJson& rule, PageMode mode) {
    showPageMode(row, mode);
    row.SetValue("RULE_ID", rule.ID);
    row.SetValue("RULE_COMMENT", rule.Comment);
    row.SetValue("RULE_EVENT_TYPE", rule.EventType);
    row.SetValue("RULE_ACTION_TYPE", rule.ActionType);
    if (rule.VyrnEnabled) row.ShowSection("RULE_ENABLED");
    if (rule.VyrnActivated) row.ShowSection("RULE_ACTIVATED");
}

constexpr PageChrome kProfilesChrome{"templates/profiles.html", "Rules Manager", "Create and manage rule groups",
                                     "collection", "to manage rule groups"};
constexpr EntryForms kProfileForms{"profile", "Rule Group", "rule group", "group", "rules", "profiles.html", false};

void fillProfileSections(TemplateRegistry& templates, ctemplate::TemplateDictionary& dict, const ProfilesPage& page) {
    const PageMode mode = page.mode;
    showPageMode(dict, mode);
    includeEntryForms(templates, dict, kProfileForms, mode, page.profiles.size(),
                      page.profiles.empty() ? std::string() : page.profiles.front().ProfileId);
    dict.SetValue("FILTER", page.filter);
    for (std::size_t i = 0; i < page.profiles.size(); ++i) {
        const db::Profile& profile = page.profiles[i];
        auto* entry = dict.AddSectionDictionary("PROFILE");
        showPageMode(*entry, mode);
        entry->SetValue("PROFILE_ID", profile.ProfileId);
        // Element IDs come from the position, so no group name has to be a valid HTML ID.
        if (mode == PageMode::List) includeListEntryStart(templates, *entry, kProfileForms, i);
        if (profile.Rules.empty()) entry->ShowSection("NO_RULES");
        for (const auto& rule : profile.Rules) fillRule(*entry->AddSectionDictionary("RULE"), rule, mode);
    }
}

}  // namespace

void renderProfilesPage(http::HttpResponse& response, TemplateRegistry& templates, const ProfilesPage& page) {
    renderPage(response, templates, kProfilesChrome, page, fillProfileSections);
}

}  // namespace vyrn::handlers
