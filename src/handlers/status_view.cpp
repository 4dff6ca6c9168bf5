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

constexpr PageChrome kStatusChrome{"templates/status.html",
                                   "System Status",
                                   "Connection, settings and database maintenance",
                                   "activity",
                                   "",
                                   "Version:"};
constexpr PageChrome kLoggingConfigChrome{"templates/logging-config.html", "Recent Actions Logging Configuration",
                                          "Configure logging settings for recent actions", "journal-text",
                                          "to configure logging settings"};

struct LevelChoice {
    const char* value;
    const char* label;
};
constexpr LevelChoice kLevelChoices[] = {
    {"", "All records"}, {"INFO", "INFO and above"}, {"WARN", "WARN and above"}, {"ERROR", "ERROR only"}};

void fillLogRecords(ctemplate::TemplateDictionary& dict, const LoggingPage& page) {
    for (const auto& choice : kLevelChoices) {
        auto* option = dict.AddSectionDictionary("LEVEL_OPTION");
        option->SetValue("LEVEL_VALUE", choice.value);
        option->SetValue("LEVEL_LABEL", choice.label);
        if (page.levelFilter == choice.value) option->ShowSection("LEVEL_SELECTED");
    }
    dict.SetIntValue("LOG_RECORD_COUNT", static_cast<long>(page.logRecords.size()));
    dict.SetIntValue("LOG_RECORD_CAPACITY", static_cast<long>(platform::kRecentLogRecords));
    if (page.logRecords.empty())
        dict.ShowSection("NO_LOG_RECORDS");
    else
        dict.ShowSection("HAS_LOG_RECORDS");
    for (const auto& record : page.logRecords) {
        auto* row = dict.AddSectionDictionary("LOG_RECORD");
        row->SetValue("LOG_TIME", record.Time);
        row->SetValue("LOG_LEVEL", record.Level);
        row->SetValue("LOG_LEVEL_CLASS", record.LevelClass);
        row->SetValue("LOG_TEXT", record.Text);
    }
}

void fillStatusSections(TemplateRegistry&, ctemplate::TemplateDictionary& dict, const StatusPage& page) {
    const StatusSettings& s = page.settings;
    dict.SetValue("STATUS_NX_USERNAME", s.nxUsername);
    dict.SetValue("STATUS_NX_PORT", s.nxPort);
    dict.SetValue("STATUS_VYRN_PORT", s.vyrnPort);
    dict.SetValue("STATUS_ALLOWED_HOSTS", s.allowedHosts);
    dict.ShowSection(s.nxStatus == "Connected" ? "NX_CONNECTED" : "NX_NOT_CONNECTED");
    // Before the VMS has ever answered the setting is empty; the badge says what that means.
    dict.SetValue("STATUS_NX_STATUS", s.nxStatus.empty() ? std::string("Not Connected") : s.nxStatus);
    // The one card that works before anybody can log in: a fresh installation is connected here.
    if (page.common.isAuthUser || connectionOpenToVisitors(s.nxStatus)) dict.ShowSection("SHOW_CONNECTION");
    if (s.debug == "true" || s.debug == "debug") dict.ShowSection("DEBUG_ON");
    if (s.resumeTimers) dict.ShowSection("RESUME_TIMERS_ON");
    for (const auto& file : s.backupFiles)
        dict.AddSectionDictionary("BACKUP_FILE_OPTION")->SetValue("BACKUP_FILE", file);
    if (page.common.isAuthUser) {
        std::string names;
        for (const auto& name : platform::machineHostNames()) names += (names.empty() ? "" : ", ") + name;
        if (!names.empty()) dict.SetValueAndShowSection("MACHINE_HOST_NAME_LIST", names, "MACHINE_HOST_NAMES");
    }
}

void fillLoggingConfigSections(TemplateRegistry&, ctemplate::TemplateDictionary& dict, const LoggingPage& page) {
    const std::string& logging = page.recentActionsLogging;
    dict.ShowSection(logging == "true" ? "LOGGING_ENABLED" : "LOGGING_DISABLED");
    if (logging == "true") dict.ShowSection("LOGGING_TRUE_SELECTED");
    if (logging == "false") dict.ShowSection("LOGGING_FALSE_SELECTED");
    dict.SetValue("MAX_RECENT_ACTIONS", shownMaxRecentActions(page.maxRecentActions));
    if (page.common.isAuthUser) fillLogRecords(dict, page);
}

}  // namespace

void renderStatusPage(http::HttpResponse& response, TemplateRegistry& templates, const StatusPage& page) {
    renderPage(response, templates, kStatusChrome, page, fillStatusSections);
}

void renderLoggingConfigPage(http::HttpResponse& response, TemplateRegistry& templates, const LoggingPage& page) {
    renderPage(response, templates, kLoggingConfigChrome, page, fillLoggingConfigSections);
}

}  // namespace vyrn::handlers
