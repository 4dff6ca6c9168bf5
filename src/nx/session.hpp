// Browser logins through the VMS: whose session a token is, and whether that user is an admin.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vyrn::nx {

struct Session {
    std::int64_t AgeS = 0;        // "ageS"
    std::int64_t ExpiresInS = 0;  // "expiresInS"
    std::string Token;            // "token"
    std::string Username;         // "username"
};

// One entry of the VMS users list, as far as the administrator check reads it.
struct UserRole {
    std::vector<std::string> AccessibleResources;  // "accessibleResources"
    std::string ID;                                // "id"
    std::string Name;                              // "name"
    std::string Permissions;                       // "permissions" (5.x flag words joined by "|")
    bool IsHttpDigestEnabled = false;              // "isHttpDigestEnabled"
    bool IsAdmin = false;                          // "isAdmin" / "isOwner" (5.x)
    std::vector<std::string> GroupIds;             // "groupIds" (6.x)
};

inline constexpr std::string_view kAdministratorsGroupId = "00000000-0000-0000-0000-100000000000";
inline constexpr std::string_view kPowerUsersGroupId = "00000000-0000-0000-0000-100000000001";

// The session the token belongs to; every field empty when the VMS does not know it, or while
// "nxstatus" reads "Not Connected" (then without asking).
Session getSessionDetails(std::string_view token);

// Whether the VMS user (name compared byte for byte) is an administrator.
bool isNxAdmin(std::string_view username);

// The decision on a users list (pure): on 5.x the entry must carry GlobalAdminPermission (or
// isAdmin/isOwner); from 6.0 it must be in the Administrators or Power Users group.
bool usersListNamesAdmin(std::string_view usersJson, std::string_view username, bool groupsDecide);

}  // namespace vyrn::nx
