#include "handlers/status_pages.hpp"

#include "automation/cron_scheduler.hpp"
#include "automation/log_level.hpp"
#include "automation/recent_actions.hpp"
#include "db/backup_restore.hpp"
#include "db/config_file.hpp"
#include "db/settings.hpp"
#include "db/settings_keys.hpp"
#include "db/system_status.hpp"
#include "handlers/auth.hpp"
#include "handlers/form.hpp"
#include "handlers/login.hpp"
#include "handlers/page_modes.hpp"
#include "handlers/peer_address.hpp"
#include "handlers/request_handler.hpp"
#include "handlers/status_model.hpp"
#include "nx/local_server.hpp"
#include "nx/session.hpp"
#include "platform/log.hpp"
#include "platform/log_ring.hpp"
#include "platform/paths.hpp"

namespace vyrn::handlers {

namespace keys = db::keys;

namespace {

// The stored password stays out of every page: the form's password field is always empty.
HtmlOut pageWithoutPassword(const RequestContext& ctx) {
    HtmlOut page = pageFor(ctx, {});
    page.Status.NxPassword.clear();
    return page;
}

void answerBadForm(http::HttpResponse& response) {
    response.status = 400;
    response.body.clear();
}

void createBackup(HtmlOut& page) {
    if (auto made = db::backupDatabase(); !made.ok()) {
        platform::logError("Failed to create backup", {{"err", made.error().text()}});
        page.ErrorMessage = "Failed to create backup: " + made.error().text();
        return;
    }
    platform::logInfo("Database backup created successfully");
    page.SuccessMessage = "Database backup created successfully";
}

void restoreBackup(const std::string& file, HtmlOut& page) {
    if (auto restored = db::restoreDatabase(file); !restored.ok()) {
        platform::logError("Failed to restore database", {{"backupFile", file}, {"err", restored.error().text()}});
        page.ErrorMessage = "Failed to restore database: " + restored.error().text();
        return;
    }
    // The scheduler still holds the schedules of the replaced database: those the backup does not
    // have would go on firing.
    automation::loadSchedulesFromDatabase();
    platform::logInfo("Database restored successfully", {{"backupFile", file}});
    page.SuccessMessage = "Database restored successfully from " + file;
}

void purgeAllBackups(HtmlOut& page) {
    if (auto purged = db::purgeBackups(); !purged.ok()) {
        platform::logError("Failed to purge backups", {{"err", purged.error().text()}});
        page.ErrorMessage = "Failed to purge backups: " + purged.error().text();
        return;
    }
    platform::logInfo("Backups purged successfully");
    page.SuccessMessage = "All backup files purged successfully";
}

void runMaintenance(const StatusForm& form, HtmlOut& page) {
    for (Maintenance action : form.Actions) {
        switch (action) {
            case Maintenance::Backup: createBackup(page); break;
            case Maintenance::Restore: restoreBackup(form.RestoreFile, page); break;
            case Maintenance::Purge: purgeAllBackups(page); break;
        }
    }
}

// A new VMS account or port: the old token and the remembered logins belong to the old one.
void checkNewConnection(RequestContext& ctx, HtmlOut& page) {
    db::createSetting(keys::kBearerToken, "");
    confirmedTokens().forgetAll();
    // The server's identity first, with a client of the new settings: the administrator check
    // asks in the form of the VMS's version, which a fresh installation does not know yet.
    ctx.useVms(nx::VmsClient::fromSettings());
    nx::refreshLocalServerInfo(ctx.vms());
    ctx.useVms(nx::VmsClient::fromSettings());
    if (nx::isNxAdmin(ctx.vms(), db::getSetting(keys::kUsername))) {
        platform::logInfo("NxAdmin is set");
        page.SuccessMessage = "NxAdmin is set";
    } else {
        platform::logInfo("Not an NxAdmin");
        // After the message of a field the form refused, if any.
        if (!page.ErrorMessage.empty()) page.ErrorMessage += " ";
        page.ErrorMessage += "Not an NxAdmin";
    }
}

void rebuildConfigFile() {
    platform::logDebug("Rebuilding config.json from settings table");
    if (auto rebuilt = db::rebuildConfigFile(platform::programPaths().configFile); !rebuilt.ok()) {
        platform::logError("Failed to rebuild config file", {{"err", rebuilt.error().text()}});
    }
}

}  // namespace

void handleStatusGet(http::HttpResponse& response, const http::HttpRequest&, RequestContext& ctx) {
    renderStatusPage(response, pageWithoutPassword(ctx));
}

void handleStatusPost(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx) {
    // Whatever Content-Type the request declares.
    auto fields = parseForm(request.body);
    platform::logDebug("Status POST handler debug", {{"method", request.method}, {"uri", request.target}});
    if (!fields) return answerBadForm(response);

    StatusAccess access = statusAccess(ctx.isAuthUser, ctx.status.NxStatus, isLoopbackPeer(request.peerAddress));
    // Nothing is written and nothing asked of the VMS for a visitor who may change nothing.
    if (access == StatusAccess::Nothing) return answerAsGet(response, request);
    const StatusForm form = readStatusForm(*fields, access, ctx.status.NxUsername);

    HtmlOut messages;
    messages.ErrorMessage = form.Error;
    runMaintenance(form, messages);
    // A restore has replaced the database by now: the posted fields go into the restored one.
    for (const auto& [key, value] : form.Settings) {
        db::createSetting(key, value);
        if (key == keys::kDebug) automation::setLogLevel();
    }
    if (form.ConnectionChange) checkNewConnection(ctx, messages);
    if (form.DebugOff) {
        db::createSetting(keys::kDebug, "false");
        automation::setLogLevel();
    }
    if (!form.ConnectionChange) nx::refreshLocalServerInfo(ctx.vms());  // else refreshed before the check
    rebuildConfigFile();

    if (messages.ErrorMessage.empty() && messages.SuccessMessage.empty()) return answerAsGet(response, request);
    ctx.status = db::getSystemDb();
    HtmlOut page = pageWithoutPassword(ctx);
    page.ErrorMessage = std::move(messages.ErrorMessage);
    page.SuccessMessage = std::move(messages.SuccessMessage);
    renderStatusPage(response, page);
}

void handleLoggingConfig(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx) {
    if (request.method == "POST") {
        if (!ctx.isAuthUser) return redirect(response, "/status.html");
        auto fields = parseForm(request.body);
        if (!fields) return answerBadForm(response);
        LoggingForm form = readLoggingForm(*fields);
        if (form.RecentActionsLogging) db::createSetting(keys::kRecentActionsLogging, *form.RecentActionsLogging);
        if (form.MaxRecentActions) automation::setMaxRecentActions(*form.MaxRecentActions);
        if (form.ClearLogRecords) {
            platform::recentLogRecords().clear();
            // The first record after the clearing says who cleared.
            platform::logInfo("Recent log records cleared");
            return redirect(response, "/logging-config.html");
        }
        return redirect(response, "/status.html");
    }
    HtmlOut page = pageWithoutPassword(ctx);
    page.Status.RecentActionsLogging = db::getSetting(keys::kRecentActionsLogging);
    page.Status.MaxRecentActions = db::getSetting(keys::kMaxRecentActions);
    if (ctx.isAuthUser) {
        auto query = parseQuery(request.target);
        LogLevelFilter filter = query ? readLogLevelFilter(*query) : LogLevelFilter{};
        page.LogLevelFilter = filter.selected;
        if (!query) {
            page.ErrorMessage = "The address's query could not be read; every record is shown";
        } else if (!filter.unknown.empty()) {
            page.ErrorMessage = "Unknown log level: " + filter.unknown + "; every record is shown";
        }
        for (const auto& record : platform::recentLogRecords().newestFirst(filter.minimum)) {
            page.LogRecords.push_back(shownLogRecord(record));
        }
    }
    renderLoggingConfigPage(response, page);
}

}  // namespace vyrn::handlers
