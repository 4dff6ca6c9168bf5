#include "nx/local_server.hpp"

#include <nlohmann/json.hpp>

#include "db/settings.hpp"
#include "db/settings_keys.hpp"
#include "nx/nx_request.hpp"
#include "platform/log.hpp"

namespace vyrn::nx {

local getLocalServer() {
    local server;
    auto body = getNxAPI("rest/v2/servers/this/info?_with=id,version");
    if (!body) return server;
    auto json = nlohmann::json::parse(*body, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return server;
    auto id = json.find("id");
    auto version = json.find("version");
    bool idOk = id == json.end() || id->is_null() || id->is_string();
    bool versionOk = version == json.end() || version->is_null() || version->is_string();
    if (!idOk || !versionOk) return server;
    if (id != json.end() && id->is_string()) server.ID = id->get<std::string>();
    if (version != json.end() && version->is_string()) server.Version = version->get<std::string>();
    return server;
}

std::string getNxServerVersion() {
    std::string version = db::getSetting(db::keys::NxVersion);
    if (version.empty()) {
        platform::logWarn("Could not determine NX server version");
        setNxStatus("Not Connected");
    }
    return version;
}

std::string getLocalServerBuild() {
    std::string version = getNxServerVersion();
    auto dot = version.rfind('.');
    return dot == std::string::npos ? version : version.substr(dot + 1);
}

void refreshLocalServerInfo() {
    local server = getLocalServer();
    std::string_view id = server.ID;
    while (!id.empty() && (id.front() == '{' || id.front() == '}')) id.remove_prefix(1);
    while (!id.empty() && (id.back() == '{' || id.back() == '}')) id.remove_suffix(1);
    if (!id.empty()) db::createSetting(db::keys::HardwareID, id);
    if (!server.Version.empty()) db::createSetting(db::keys::NxVersion, server.Version);
}

}  // namespace vyrn::nx
