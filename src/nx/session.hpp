// Browser logins through the VMS: whose session a token is, and whether that user is an admin.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "nx/json_codec.hpp"
#include "nx/vms_client.hpp"
#include "nx/vms_groups.hpp"
#include "platform/error.hpp"

namespace vyrn::nx {

// The VMS's answer about a login session.
struct Session {
    std::int64_t AgeS = 0;        // seconds since the login
    std::int64_t ExpiresInS = 0;  // seconds until the session ends
    std::string Token;
    std::string Username;  // the VMS user who owns the session

    static constexpr std::string_view kJsonName = "Session";
    template <class V, class Self>
    static void jsonFields(V& v, Self& r) {
        v.field("ageS", r.AgeS, Omit::Never);
        v.field("expiresInS", r.ExpiresInS, Omit::Never);
        v.field("token", r.Token, Omit::Never);
        v.field("username", r.Username, Omit::Never);
    }
};

// One entry of the VMS users list, as far as the administrator check reads it.
struct UserRole {
    std::vector<std::string> AccessibleResources;
    std::string ID;
    std::string Name;
    std::string Permissions;  // 5.x flag words joined by "|"
    bool IsHttpDigestEnabled = false;
    bool IsAdmin = false;               // 5.x
    bool IsOwner = false;               // 5.x
    std::vector<std::string> GroupIds;  // 6.x

    static constexpr std::string_view kJsonName = "UserRole";
    template <class V, class Self>
    static void jsonFields(V& v, Self& r) {
        v.field("accessibleResources", r.AccessibleResources, Omit::Never);
        v.field("id", r.ID, Omit::Never);
        v.field("name", r.Name, Omit::Never);
        v.field("permissions", r.Permissions, Omit::WhenEmpty);
        v.field("isHttpDigestEnabled", r.IsHttpDigestEnabled, Omit::WhenEmpty);
        v.field("isAdmin", r.IsAdmin, Omit::WhenEmpty);
        v.field("isOwner", r.IsOwner, Omit::WhenEmpty);
        v.field("groupIds", r.GroupIds, Omit::WhenEmpty);
    }
};

// The answer to a login.
struct LoginAnswer {
    std::string Token;

    static constexpr std::string_view kJsonName = "LoginAnswer";
    template <class V, class Self>
    static void jsonFields(V& v, Self& r) {
        v.field("token", r.Token, Omit::Never);
    }
};

// The session the token belongs to (one request); every field empty when the VMS does not know
// it, or while "nxstatus" reads "Not Connected" (then without asking).
Session getSessionDetails(VmsClient& vms, std::string_view token);

// Ends the session the token belongs to (one request: DELETE of the session in the login API of
// the VMS's generation). A session the VMS no longer knows counts as ended. The token is one
// path piece, percent-encoded; an empty token and the VMS's aliases "-" and "current" (the
// caller's own session: the service account's) are refused without a request. The error names
// the HTTP status, never the token.
platform::Status endSession(VmsClient& vms, std::string_view token);

// Whether the VMS user (name compared byte for byte) is an administrator (one request).
bool isNxAdmin(VmsClient& vms, std::string_view username);

// The decision on a users list (pure): on 5.x the entry must carry GlobalAdminPermission (or
// isAdmin/isOwner); from 6.0 it must be in the Administrators or Power Users group.
bool usersListNamesAdmin(std::string_view usersJson, std::string_view username, bool groupsDecide);

}  // namespace vyrn::nx
