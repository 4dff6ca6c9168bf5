// The rule-group pages' sections: the mode, the groups with their states and rule rows, and the
// preview's changes.
#include <ctemplate/template.h>

#include "handlers/entry_form_view.hpp"
#include "handlers/page_modes.hpp"
#include "handlers/profile_pages.hpp"
#include "handlers/render.hpp"

namespace vyrn::handlers {

namespace {

// Fills one rule's row, including the mode sections it needs at its own level. A flag that is off
// leaves its section hidden.
void fillRule(ctemplate::TemplateDictionary& row, const records::EventRulesJson& rule, PageMode mode) {
    showPageMode(row, mode);
    row.SetValue("RULE_ID", rule.ID);
    row.SetValue("RULE_COMMENT", rule.Comment);
    row.SetValue("RULE_EVENT_TYPE", rule.EventType);
    row.SetValue("RULE_ACTION_TYPE", rule.ActionType);
    if (rule.VyrnEnabled) row.ShowSection("RULE_ENABLED");
    if (rule.VyrnActivated) row.ShowSection("RULE_ACTIVATED");
}

// ctemplate hides a section that has no dictionary, so an entry for which this is not called shows
// no state at all.
void fillState(ctemplate::TemplateDictionary& entry, const GroupStateText& state) {
    auto* shown = entry.AddSectionDictionary("STATE");
    shown->SetValue("STATE_LABEL", state.label);
    shown->SetValue("STATE_TONE", state.tone);
    shown->SetValue("STATE_DETAIL", state.detail);
    shown->SetValue("STATE_TIME", state.time);
}

constexpr PageChrome kProfilesChrome{"templates/profiles.html", "Rules Manager", "Create and manage rule groups",
                                     "collection", "to manage rule groups"};
constexpr EntryForms kProfileForms{"profile", "Rule Group", "rule group", "group", "rules", "profiles.html", false};

// Fills the list and both forms from the same model: a form is a PROFILE section with a single
// entry, and the mode decides which parts of it appear.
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
        // States match profiles by position but can be fewer: the new form has one profile and no
        // state, so the index is checked first.
        if (i < page.states.size()) fillState(*entry, page.states[i]);
        if (profile.Rules.empty()) entry->ShowSection("NO_RULES");
        for (const auto& rule : profile.Rules) fillRule(*entry->AddSectionDictionary("RULE"), rule, mode);
    }
}

constexpr PageChrome kPreviewChrome{"templates/profile-preview.html", "Rules Manager",
                                    "What applying a rule group would change", "collection", "to preview rule groups"};

// The registry is not needed here; the parameter keeps the same shape as fillProfileSections, as
// both are handed to renderPage.
void fillPreviewSections(TemplateRegistry&, ctemplate::TemplateDictionary& dict, const ProfilePreviewPage& page) {
    dict.SetValue("PROFILE_ID", page.name);
    // The group's name is set before this return, so it is available to the template even when no
    // comparison was made.
    if (!page.shown) return;
    auto* shown = dict.AddSectionDictionary("PREVIEW");
    const auto& comparison = page.comparison;
    shown->SetIntValue("CHANGE_COUNT", static_cast<long>(comparison.changes.size()));
    shown->SetIntValue("UNCHANGED_COUNT", static_cast<long>(comparison.unchanged));
    // This looks at the changes only, so it can appear together with the MISSING section below.
    if (comparison.changes.empty()) shown->ShowSection("NO_CHANGES");
    for (const auto& change : comparison.changes) {
        auto* row = shown->AddSectionDictionary("CHANGE");
        row->SetValue("RULE_ID", change.id);
        row->SetValue("RULE_COMMENT", change.comment);
        // One section of each pair is shown: a rule going from enabled to disabled gets
        // FROM_ENABLED and TO_DISABLED.
        row->ShowSection(change.from ? "FROM_ENABLED" : "FROM_DISABLED");
        row->ShowSection(change.to ? "TO_ENABLED" : "TO_DISABLED");
    }
    if (!page.missingComments.empty()) {
        // One MISSING dictionary holds the count and a MISSING_RULE row for each entry; with
        // nothing missing it is not added and the whole block stays hidden.
        auto* missing = shown->AddSectionDictionary("MISSING");
        missing->SetIntValue("MISSING_COUNT", static_cast<long>(page.missingComments.size()));
        for (const auto& comment : page.missingComments) {
            // An entry is the rule's ID when no comment was stored for it, so the row still names
            // the rule.
            missing->AddSectionDictionary("MISSING_RULE")->SetValue("RULE_COMMENT", comment);
        }
    }
}

}  // namespace

void renderProfilePreviewPage(http::HttpResponse& response, TemplateRegistry& templates,
                              const ProfilePreviewPage& page) {
    // renderPage receives the page model and the function that fills this page's own sections from
    // it.
    renderPage(response, templates, kPreviewChrome, page, fillPreviewSections);
}

void renderProfilesPage(http::HttpResponse& response, TemplateRegistry& templates, const ProfilesPage& page) {
    renderPage(response, templates, kProfilesChrome, page, fillProfileSections);
}

}  // namespace vyrn::handlers
