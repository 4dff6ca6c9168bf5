// The status and logging pages' sections: the connection badge, which cards show, the debug
// switch, the backup files, the computer's own host names, the recent actions log's settings and
// the recent log records.
#include <ctemplate/template.h>

#include "handlers/render.hpp"
#include "handlers/status_model.hpp"
#include "handlers/status_pages.hpp"
#include "platform/host_names.hpp"
#include "platform/log_ring.hpp"

namespace vyrn::handlers {

namespace {

struct LevelChoice {
    const char* value;
    const char* label;
};
constexpr LevelChoice kLevelChoices[] = {
    {"", "All records"}, {"INFO", "INFO and above"}, {"WARN", "WARN and above"}, {"ERROR", "ERROR only"}};

void fillLogRecords(ctemplate::TemplateDictionary& dict, const HtmlOut& page) {
    for (const auto& choice : kLevelChoices) {
        auto* option = dict.AddSectionDictionary("LEVEL_OPTION");
        option->SetValue("LEVEL_VALUE", choice.value);
        option->SetValue("LEVEL_LABEL", choice.label);
        if (page.LogLevelFilter == choice.value) option->ShowSection("LEVEL_SELECTED");
    }
    dict.SetIntValue("LOG_RECORD_COUNT", static_cast<long>(page.LogRecords.size()));
    dict.SetIntValue("LOG_RECORD_CAPACITY", static_cast<long>(platform::kRecentLogRecords));
    if (page.LogRecords.empty())
        dict.ShowSection("NO_LOG_RECORDS");
    else
        dict.ShowSection("HAS_LOG_RECORDS");
    for (const auto& record : page.LogRecords) {
        auto* row = dict.AddSectionDictionary("LOG_RECORD");
        row->SetValue("LOG_TIME", record.Time);
        row->SetValue("LOG_LEVEL", record.Level);
        row->SetValue("LOG_LEVEL_CLASS", record.LevelClass);
        row->SetValue("LOG_TEXT", record.Text);
    }
}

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
    if (page.IsAuthUser) fillLogRecords(dict, page);
}

}  // namespace

void renderStatusPage(http::HttpResponse& response, const HtmlOut& page) {
    renderPage(response, {"templates/layout.html", "templates/status.html"}, page, fillStatusSections);
}

void renderLoggingConfigPage(http::HttpResponse& response, const HtmlOut& page) {
    renderPage(response, {"templates/layout.html", "templates/logging-config.html"}, page, fillLoggingConfigSections);
}

}  // namespace vyrn::handlers
