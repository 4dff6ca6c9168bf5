// The status and logging pages' sections: the connection badge, which cards show, the debug
// switch, the backup files, the computer's own host names and the recent actions log's settings.
#include <ctemplate/template.h>

#include "handlers/render.hpp"
#include "handlers/status_model.hpp"
#include "handlers/status_pages.hpp"
#include "platform/host_names.hpp"

namespace vyrn::handlers {

namespace {

void fillStatusSections(ctemplate::TemplateDictionary& dict, const HtmlOut& page, std::string_view block) {
    if (block != "Content") return;
    const db::systemStatus& s = page.Status;
    dict.ShowSection(s.NxStatus == "Connected" ? "NX_CONNECTED" : "NX_NOT_CONNECTED");
    // Before the VMS has ever answered the setting is empty; the badge says what that means.
    if (s.NxStatus.empty()) dict.SetValue("STATUS_NX_STATUS", "Not Connected");
    // The one card that works before anybody can log in: a fresh installation is connected here.
    if (page.IsAuthUser || connectionOpenToVisitors(s.NxStatus)) dict.ShowSection("SHOW_CONNECTION");
    if (s.Debug == "true" || s.Debug == "debug") dict.ShowSection("DEBUG_ON");
    for (const auto& file : s.BackupFiles)
        dict.AddSectionDictionary("BACKUP_FILE_OPTION")->SetValue("BACKUP_FILE", file);
    if (page.IsAuthUser) {
        std::string names;
        for (const auto& name : platform::machineHostNames()) names += (names.empty() ? "" : ", ") + name;
        if (!names.empty()) dict.SetValueAndShowSection("MACHINE_HOST_NAME_LIST", names, "MACHINE_HOST_NAMES");
    }
}

void fillLoggingConfigSections(ctemplate::TemplateDictionary& dict, const HtmlOut& page, std::string_view block) {
    if (block != "Content") return;
    const db::systemStatus& s = page.Status;
    dict.ShowSection(s.RecentActionsLogging == "true" ? "LOGGING_ENABLED" : "LOGGING_DISABLED");
    if (s.RecentActionsLogging == "true") dict.ShowSection("LOGGING_TRUE_SELECTED");
    if (s.RecentActionsLogging == "false") dict.ShowSection("LOGGING_FALSE_SELECTED");
    dict.SetValue("MAX_RECENT_ACTIONS", shownMaxRecentActions(s.MaxRecentActions));
}

}  // namespace

void renderStatusPage(http::HttpResponse& response, const HtmlOut& page) {
    renderPage(response, {"templates/layout.html", "templates/status.html"}, page, fillStatusSections);
}

void renderLoggingConfigPage(http::HttpResponse& response, const HtmlOut& page) {
    renderPage(response, {"templates/layout.html", "templates/logging-config.html"}, page, fillLoggingConfigSections);
}

}  // namespace vyrn::handlers
