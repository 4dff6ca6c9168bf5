#include "nx/local_server.hpp"

#include "db/settings.hpp"
#include "db/settings_keys.hpp"

namespace vyrn::nx {

local getLocalServer(VmsClient& vms) {
    auto body = vms.getNxAPI("rest/v2/servers/this/info?_with=id,version");
    if (!body) return {};
    auto server = decodeJsonText<local>(*body);
    return server ? std::move(*server) : local{};
}

std::string localServerBuild(std::string_view version) {
    auto dot = version.rfind('.');
    return std::string(dot == std::string_view::npos ? version : version.substr(dot + 1));
}

std::string getLocalServerBuild(const VmsClient& vms) { return localServerBuild(vms.getNxServerVersion()); }

void refreshLocalServerInfo(VmsClient& vms) {
    local server = getLocalServer(vms);
    std::string_view id = server.ID;
    while (!id.empty() && (id.front() == '{' || id.front() == '}')) id.remove_prefix(1);
    while (!id.empty() && (id.back() == '{' || id.back() == '}')) id.remove_suffix(1);
    if (!id.empty()) db::createSetting(vms.database(), db::keys::kHardwareID, id);
    if (!server.Version.empty()) db::createSetting(vms.database(), db::keys::kNxVersion, server.Version);
}

}  // namespace vyrn::nx
