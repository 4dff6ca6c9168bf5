/*
 * Overwrites the stored bearer token before building a client, refreshes the local server's
 * identity, then returns whether the configured user is an admin.
 */
#include "automation/vms_connection.hpp"

#include "db/settings.hpp"
#include "db/settings_keys.hpp"
#include "nx/local_server.hpp"
#include "nx/session.hpp"
#include "platform/log.hpp"

namespace vyrn::automation {

bool adoptNewConnection(db::Database& database, const VmsClientFactory& makeClient) {
    auto client = [&] { return makeClient ? makeClient() : nx::VmsClient::fromSettings(database); };
    db::createSetting(database, db::keys::kBearerToken, "");
    nx::VmsClient identity = client();
    nx::refreshLocalServerInfo(identity);
    // A second client, so that by default the check uses the settings as they stand after the
    // refresh.
    nx::VmsClient vms = client();
    bool isAdmin = nx::isNxAdmin(vms, db::getSetting(database, db::keys::kUsername));
    platform::logInfo(isAdmin ? "NxAdmin is set" : "Not an NxAdmin");
    return isAdmin;
}

}  // namespace vyrn::automation
