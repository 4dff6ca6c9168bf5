#include "nx/session.hpp"

#include <nlohmann/json.hpp>

#include "db/rule_ids.hpp"
#include "db/settings.hpp"
#include "db/settings_keys.hpp"
#include "nx/nx_request.hpp"
#include "nx/version_gates.hpp"

namespace vyrn::nx {

namespace {

// A text member, absent or null as empty; false when it has another type.
bool readText(const nlohmann::json& object, const char* key, std::string& out) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return true;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

bool readInteger(const nlohmann::json& object, const char* key, std::int64_t& out) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return true;
    if (!it->is_number_integer()) return false;
    out = it->get<std::int64_t>();
    return true;
}

bool readBool(const nlohmann::json& object, const char* key, bool& out) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return true;
    if (!it->is_boolean()) return false;
    out = it->get<bool>();
    return true;
}

bool readTextList(const nlohmann::json& object, const char* key, std::vector<std::string>& out) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return true;
    if (!it->is_array()) return false;
    for (const auto& item : *it) {
        if (!item.is_string()) return false;
        out.push_back(item.get<std::string>());
    }
    return true;
}

bool isAdminGroup(const std::string& id) {
    std::string canonical = db::normalizeRuleID(id);
    return canonical == kAdministratorsGroupId || canonical == kPowerUsersGroupId;
}

}  // namespace

Session getSessionDetails(std::string_view token) {
    if (db::getSetting(db::keys::NxStatus) == "Not Connected") return {};
    auto reply = nxAPIRequest(getLoginSessionsEndpoint() + "/" + std::string(token), "GET", {});
    if (reply.status == 404) {
        // The VMS answered that it knows no such session: it is reachable. Left at "Not
        // Connected", one stale browser cookie would lock every administrator out, since lookups
        // are skipped while the status says so.
        if (!db::getSetting(db::keys::BearerToken).empty()) setNxStatus("Connected");
        return {};
    }
    if (!reply.body) return {};
    auto json = nlohmann::json::parse(*reply.body, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return {};
    Session session;
    if (!readInteger(json, "ageS", session.AgeS) || !readInteger(json, "expiresInS", session.ExpiresInS) ||
        !readText(json, "token", session.Token) || !readText(json, "username", session.Username)) {
        return {};
    }
    return session;
}

bool usersListNamesAdmin(std::string_view usersJson, std::string_view username, bool groupsDecide) {
    auto json = nlohmann::json::parse(usersJson, nullptr, false);
    if (json.is_discarded() || !json.is_array()) return false;
    for (const auto& entry : json) {
        if (!entry.is_object()) return false;
        UserRole user;
        if (!readText(entry, "name", user.Name) || !readText(entry, "id", user.ID)) return false;
        if (user.Name != username) continue;
        if (groupsDecide) {
            if (!readTextList(entry, "groupIds", user.GroupIds)) return false;
            for (const auto& group : user.GroupIds) {
                if (isAdminGroup(group)) return true;
            }
            continue;
        }
        bool isOwner = false;
        if (!readText(entry, "permissions", user.Permissions) || !readBool(entry, "isAdmin", user.IsAdmin) ||
            !readBool(entry, "isOwner", isOwner)) {
            return false;
        }
        if (user.Permissions.find("GlobalAdminPermission") != std::string::npos || user.IsAdmin || isOwner) return true;
    }
    return false;
}

bool isNxAdmin(std::string_view username) {
    if (username.empty()) return false;
    // 5.x lists administrators for this permission filter; 6.x has no such permission and tells
    // administrators by their groups instead.
    bool groupsDecide = isNxVersionAtLeast("6.0");
    std::string query = groupsDecide ? "?_with=id,name,groupIds"
                                     : "?permissions=GlobalAdminPermission&_with=id,name,permissions,isHttpDigestEnabled";
    auto body = getNxAPI(getUsersApiEndpoint() + query);
    if (!body) return false;
    return usersListNamesAdmin(*body, username, groupsDecide);
}

}  // namespace vyrn::nx
