#include "handlers/status_pages.hpp"

#include "automation/automation.hpp"
#include "automation/log_level.hpp"
#include "automation/recent_actions.hpp"
#include "automation/restore_with_schedules.hpp"
#include "automation/vms_connection.hpp"
#include "db/backup_restore.hpp"
#include "db/config_file.hpp"
#include "db/settings.hpp"
#include "db/settings_keys.hpp"
#include "db/system_status.hpp"
#include "handlers/auth.hpp"
#include "handlers/form.hpp"
#include "handlers/login.hpp"
#include "handlers/page_answers.hpp"
#include "handlers/peer_address.hpp"
#include "handlers/status_model.hpp"
#include "nx/local_server.hpp"
#include "platform/log.hpp"
#include "platform/log_ring.hpp"
#include "platform/paths.hpp"

namespace vyrn::handlers {

namespace keys = db::keys;

namespace {

// The page's messages; the error of a field the form refused comes first.
struct Messages {
    std::string error;
    std::string success;

    void addError(std::string_view message) {
        if (!error.empty()) error += " ";
        error += message;
    }
};

StatusPage pageFor(const RequestContext& ctx) {
    StatusPage page;
    page.common = commonFor(ctx);
    page.settings = statusSettingsOf(ctx.status);
    return page;
}

void createBackup(db::Database& database, Messages& page) {
    if (auto made = db::backupDatabase(database); !made.ok()) {
        platform::logError("Failed to create backup", {{"err", made.error().text()}});
        page.error = "Failed to create backup: " + made.error().text();
        return;
    }
    platform::logInfo("Database backup created successfully");
    page.success = "Database backup created successfully";
}

void restoreBackup(automation::Automation& automation, const std::string& file, Messages& page) {
    if (auto restored = automation::restoreBackupWithSchedules(automation, file); !restored.ok()) {
        page.error = "Failed to restore database: " + restored.error().text();
        return;
    }
    page.success = "Database restored successfully from " + file;
}

void purgeAllBackups(Messages& page) {
    if (auto purged = db::purgeBackups(); !purged.ok()) {
        platform::logError("Failed to purge backups", {{"err", purged.error().text()}});
        page.error = "Failed to purge backups: " + purged.error().text();
        return;
    }
    platform::logInfo("Backups purged successfully");
    page.success = "All backup files purged successfully";
}

void runMaintenance(RequestContext& ctx, const StatusForm& form, Messages& page) {
    for (Maintenance action : form.Actions) {
        switch (action) {
            case Maintenance::Backup: createBackup(ctx.database(), page); break;
            case Maintenance::Restore: restoreBackup(ctx.automation(), form.RestoreFile, page); break;
            case Maintenance::Purge: purgeAllBackups(page); break;
        }
    }
}

// A new VMS account or port: the remembered logins belong to the old one.
void checkNewConnection(RequestContext& ctx, Messages& page) {
    ctx.confirmedTokens().forgetAll();
    if (automation::adoptNewConnection(ctx.database())) {
        page.success = "NxAdmin is set";
    } else {
        page.addError("Not an NxAdmin");
    }
}

void rebuildConfigFile(db::Database& database) {
    platform::logDebug("Rebuilding config.json from settings table");
    if (auto rebuilt = db::rebuildConfigFile(database, platform::programPaths().configFile); !rebuilt.ok()) {
        platform::logError("Failed to rebuild config file", {{"err", rebuilt.error().text()}});
    }
}

}  // namespace

StatusSettings statusSettingsOf(const db::systemStatus& status) {
    StatusSettings settings;
    settings.nxStatus = status.NxStatus;
    settings.nxPort = status.NxPort;
    settings.nxUsername = status.NxUsername;
    settings.vyrnPort = status.VYRNPort;
    settings.debug = status.Debug;
    settings.allowedHosts = status.AllowedHosts;
    settings.backupFiles = status.BackupFiles;
    return settings;
}

void handleStatusGet(http::HttpResponse& response, const http::HttpRequest&, RequestContext& ctx) {
    renderStatusPage(response, ctx.templates(), pageFor(ctx));
}

void handleStatusPost(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx) {
    // Whatever Content-Type the request declares.
    auto fields = parseForm(request.body);
    platform::logDebug("Status POST handler debug", {{"method", request.method}, {"uri", request.target}});
    if (!fields) return answerBadForm(response);

    StatusAccess access = statusAccess(ctx.isAuthUser, ctx.status.NxStatus, isLoopbackPeer(request.peerAddress));
    // Nothing is written and nothing asked of the VMS for a visitor who may change nothing.
    if (access == StatusAccess::Nothing) return handleStatusGet(response, request, ctx);
    const StatusForm form = readStatusForm(*fields, access, ctx.status.NxUsername);

    Messages messages;
    messages.error = form.Error;
    runMaintenance(ctx, form, messages);
    // A restore has replaced the database by now: the posted fields go into the restored one.
    for (const auto& [key, value] : form.Settings) {
        db::createSetting(ctx.database(), key, value);
        if (key == keys::kDebug) automation::setLogLevel(ctx.database());
    }
    if (form.ConnectionChange) checkNewConnection(ctx, messages);
    if (form.DebugOff) {
        db::createSetting(ctx.database(), keys::kDebug, "false");
        automation::setLogLevel(ctx.database());
    }
    if (!form.ConnectionChange) nx::refreshLocalServerInfo(ctx.vms());  // else refreshed before the check
    rebuildConfigFile(ctx.database());

    if (messages.error.empty() && messages.success.empty())
        return answerWithPage(response, request, ctx, handleStatusGet);
    ctx.status = db::getSystemDb(ctx.database());
    StatusPage page = pageFor(ctx);
    page.common.errorMessage = std::move(messages.error);
    page.common.successMessage = std::move(messages.success);
    renderStatusPage(response, ctx.templates(), page);
}

void handleLoggingConfigPost(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx) {
    auto fields = parseForm(request.body);
    if (!fields) return answerBadForm(response);
    LoggingForm form = readLoggingForm(*fields);
    if (form.RecentActionsLogging)
        db::createSetting(ctx.database(), keys::kRecentActionsLogging, *form.RecentActionsLogging);
    if (form.MaxRecentActions) ctx.automation().recentActions().setMaxRecentActions(*form.MaxRecentActions);
    if (form.ClearLogRecords) {
        platform::recentLogRecords().clear();
        // The first record after the clearing says who cleared.
        platform::logInfo("Recent log records cleared");
        return redirect(response, "/logging-config.html");
    }
    redirect(response, "/status.html");
}

void handleLoggingConfigGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx) {
    LoggingPage page;
    page.common = commonFor(ctx);
    page.recentActionsLogging = db::getSetting(ctx.database(), keys::kRecentActionsLogging);
    page.maxRecentActions = db::getSetting(ctx.database(), keys::kMaxRecentActions);
    if (ctx.isAuthUser) {
        auto query = parseQuery(request.target);
        LogLevelFilter filter = query ? readLogLevelFilter(*query) : LogLevelFilter{};
        page.levelFilter = filter.selected;
        if (!query) {
            page.common.errorMessage = "The address's query could not be read; every record is shown";
        } else if (!filter.unknown.empty()) {
            page.common.errorMessage = "Unknown log level: " + filter.unknown + "; every record is shown";
        }
        for (const auto& record : platform::recentLogRecords().newestFirst(filter.minimum)) {
            page.logRecords.push_back(shownLogRecord(record));
        }
    }
    renderLoggingConfigPage(response, ctx.templates(), page);
}

}  // namespace vyrn::handlers
