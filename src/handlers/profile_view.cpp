// The rule-group page's sections: the mode, the groups and their rule rows.
#include <ctemplate/template.h>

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

void fillProfileSections(ctemplate::TemplateDictionary& dict, const HtmlOut& page, std::string_view block) {
    if (block != "Content") return;  // the groups and their rules live in the content only
    PageMode mode = pageModeOf(page.Content, "New Rule", "Edit Rule");
    showPageMode(dict, mode);
    if (mode == PageMode::List && page.Profiles.empty()) dict.ShowSection("NO_PROFILES");
    for (std::size_t i = 0; i < page.Profiles.size(); ++i) {
        const db::Profile& profile = page.Profiles[i];
        auto* entry = dict.AddSectionDictionary("PROFILE");
        showPageMode(*entry, mode);
        entry->SetValue("PROFILE_ID", profile.ProfileId);
        // Element IDs come from the position, so no group name has to be a valid HTML ID.
        entry->SetIntValue("PROFILE_INDEX", static_cast<long>(i));
        // The edit form remembers the name it was opened with; a new form has none.
        entry->SetValue("PROFILE_NAME_OLD", mode == PageMode::Edit ? profile.ProfileId : std::string());
        if (profile.Rules.empty()) entry->ShowSection("NO_RULES");
        for (const auto& rule : profile.Rules) fillRule(*entry->AddSectionDictionary("RULE"), rule, mode);
    }
}

}  // namespace

void renderProfilesPage(http::HttpResponse& response, const HtmlOut& page) {
    renderPage(response, {"templates/layout.html", "templates/profiles.html"}, page, fillProfileSections);
}

}  // namespace vyrn::handlers
