#include "automation/vms_connection.hpp"

#include "db/db_handle.hpp"
#include "db/settings.hpp"
#include "db/settings_keys.hpp"
#include "nx/local_server.hpp"
#include "nx/session.hpp"
#include "platform/log.hpp"

namespace vyrn::automation {

bool adoptNewConnection(const VmsClientFactory& makeClient) {
    db::createSetting(db::handle(), db::keys::kBearerToken, "");
    nx::VmsClient identity = makeClient();
    nx::refreshLocalServerInfo(identity);
    nx::VmsClient vms = makeClient();
    bool isAdmin = nx::isNxAdmin(vms, db::getSetting(db::handle(), db::keys::kUsername));
    platform::logInfo(isAdmin ? "NxAdmin is set" : "Not an NxAdmin");
    return isAdmin;
}

}  // namespace vyrn::automation
