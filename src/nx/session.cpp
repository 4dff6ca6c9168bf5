#include "nx/session.hpp"

#include "db/settings.hpp"
#include "db/settings_keys.hpp"
#include "platform/percent_encoding.hpp"
#include "records/canonical_ids.hpp"

namespace vyrn::nx {

namespace {

bool isAdminGroup(const std::string& id) {
    std::string canonical = records::normalizeRuleID(id);
    return canonical == kAdministratorsGroupId || canonical == kPowerUsersGroupId;
}

}  // namespace

Session getSessionDetails(VmsClient& vms, std::string_view token) {
    if (db::getSetting(vms.database(), db::keys::kNxStatus) == "Not Connected") return {};
    // Encoded all the same: the token is one path piece, whatever the caller let through.
    auto reply = vms.nxAPIRequest(vms.getLoginSessionsEndpoint() + "/" + platform::percentEncode(token), "GET", {});
    if (reply.status == 404) {
        // The VMS answered that it knows no such session: it is reachable. Left at "Not
        // Connected", one stale browser cookie would lock every administrator out, since lookups
        // are skipped while the status says so.
        if (!vms.settings().BearerToken.empty()) setNxStatus(vms.database(), "Connected");
        return {};
    }
    if (!reply.body) return {};
    auto session = decodeJsonText<Session>(*reply.body);
    return session ? std::move(*session) : Session{};
}

platform::Status endSession(VmsClient& vms, std::string_view token) {
    if (token.empty() || token == "-" || token == "current") {
        return platform::Error("failed to end the VMS session: not a session token");
    }
    // A resource: a session that has already ended (404), or an answer without content (204),
    // says nothing of the connection.
    auto reply = vms.nxAPIRequest(vms.getLoginSessionsEndpoint() + "/" + platform::percentEncode(token), "DELETE", {},
                                  NxStatusScope::Resource);
    if (reply.status == 200 || reply.status == 204 || reply.status == 404) return {};
    if (reply.status == 0) return platform::Error("failed to end the VMS session: no answer from the VMS");
    return platform::Error("failed to end the VMS session: HTTP " + std::to_string(reply.status));
}

bool usersListNamesAdmin(std::string_view usersJson, std::string_view username, bool groupsDecide) {
    auto users = decodeJsonListText<UserRole>(usersJson);
    if (!users) return false;
    for (const auto& user : *users) {
        if (user.Name != username) continue;
        if (groupsDecide) {
            for (const auto& group : user.GroupIds) {
                if (isAdminGroup(group)) return true;
            }
            continue;
        }
        if (user.Permissions.find("GlobalAdminPermission") != std::string::npos || user.IsAdmin || user.IsOwner) {
            return true;
        }
    }
    return false;
}

bool isNxAdmin(VmsClient& vms, std::string_view username) {
    if (username.empty()) return false;
    // 5.x lists administrators for this permission filter; 6.x has no such permission and tells
    // administrators by their groups instead.
    bool groupsDecide = vms.generation().adminsByGroups;
    std::string query = groupsDecide
                            ? "?_with=id,name,groupIds"
                            : "?permissions=GlobalAdminPermission&_with=id,name,permissions,isHttpDigestEnabled";
    auto body = vms.getNxAPI(vms.getUsersApiEndpoint() + query);
    if (!body) return false;
    return usersListNamesAdmin(*body, username, groupsDecide);
}

}  // namespace vyrn::nx
