/*
 * Keeps accounts in a plain vector, searched by name, and writes one account in the JSON shape of
 * the given version. Up to 5.x the role shows as flags and a permission string; from 6.0 it shows
 * as a group ID. The store does no locking of its own.
 */
#include "vms_sim/users.hpp"

namespace vyrn::vms_sim {

namespace {

constexpr std::string_view kAdminPermissions5x =
    "GlobalAdminPermission|GlobalEditCamerasPermission|GlobalControlVideoWallPermission|"
    "GlobalViewLogsPermission|GlobalViewArchivePermission|GlobalExportPermission|"
    "GlobalViewBookmarksPermission|GlobalManageBookmarksPermission|GlobalUserInputPermission|"
    "GlobalAccessAllMediaPermission";
constexpr std::string_view kViewerPermissions5x = "GlobalViewArchivePermission|GlobalAccessAllMediaPermission";

}  // namespace

// Names stay unique because a match is overwritten in place. The old ID wins over the one passed
// in, so whatever refers to the account by ID still finds it.
void UserStore::put(User user) {
    for (auto& existing : users_) {
        if (existing.name == user.name) {
            user.id = existing.id;
            existing = std::move(user);
            return;
        }
    }
    users_.push_back(std::move(user));
}

// Returns null for an unknown name. The pointer is good only until the next put(), which may
// overwrite the entry or move the vector.
const User* UserStore::find(std::string_view name) const {
    for (const auto& user : users_) {
        if (user.name == name) return &user;
    }
    return nullptr;
}

// An unknown name and a wrong password both give false, so the caller cannot tell them apart.
bool UserStore::passwordMatches(std::string_view name, std::string_view password) const {
    const User* user = find(name);
    return user && user->password == password;
}

// The ordered JSON type keeps the keys in the order they are assigned here. Below 6.0 the ID is
// wrapped in braces and the owner and admin flags are listed; from 6.0 the ID is bare and neither
// flag appears.
nlohmann::ordered_json userJson(const User& user, const SimVersion& version) {
    nlohmann::ordered_json out;
    if (!version.userGroups()) {
        out["id"] = "{" + user.id + "}";
        out["name"] = user.name;
        out["type"] = "local";
        out["fullName"] = "";
        out["email"] = "";
        out["isEnabled"] = true;
        out["isHttpDigestEnabled"] = false;
        out["isOwner"] = user.owner;
        out["isAdmin"] = user.admin;
        out["permissions"] = user.admin ? kAdminPermissions5x : kViewerPermissions5x;
        out["userRoleId"] = "{00000000-0000-0000-0000-000000000000}";
        return out;
    }
    out["id"] = user.id;
    out["name"] = user.name;
    out["type"] = "local";
    out["fullName"] = "";
    out["email"] = "";
    out["isEnabled"] = true;
    out["isHttpDigestEnabled"] = false;
    // Only the admin flag picks the group, so a user without it is listed as a viewer.
    out["groupIds"] = nlohmann::ordered_json::array({user.admin ? kAdministratorsGroupId : kViewersGroupId});
    out["permissions"] = user.admin ? "none" : "viewLogs";
    out["resourceAccessRights"] = nlohmann::ordered_json::object();
    return out;
}

}  // namespace vyrn::vms_sim
