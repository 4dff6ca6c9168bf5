// The VMS's login answers: a login's token, a session's details, and the users list the
// administrator check reads (both the 5.x permission words and the 6.x groups).
#include "json_round_trip.hpp"
#include "nx/session.hpp"

using namespace vyrn;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::logEveryRecordAsOneLine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The same text goes to all three decoders, so one corpus serves every answer type.
    const std::string_view text = fuzz::inputText(data, size);
    (void)fuzz::decodeAndRoundTrip<nx::LoginAnswer>(text);
    (void)fuzz::decodeAndRoundTrip<nx::Session>(text);
    auto users = fuzz::decodeListAndRoundTrip<nx::UserRole>(text);
    if (!users) {
        // Checked under both rules, flags and groups, because a failed decode must never grant
        // administrator rights.
        fuzz::check(!nx::usersListNamesAdmin(text, "admin", false) && !nx::usersListNamesAdmin(text, "admin", true),
                    "an undecodable users list names no administrator", text);
        return 0;
    }
    for (const auto& user : *users) {
        for (bool groupsDecide : {false, true}) {
            // The check gets the original text, not the decoded list, and looks the user up by
            // name.
            bool admin = nx::usersListNamesAdmin(text, user.Name, groupsDecide);
            // One direction only: a flagged user must be an administrator, but an unflagged one
            // may be too, through the permission word.
            if (!groupsDecide)
                fuzz::check(admin || (!user.IsAdmin && !user.IsOwner), "a 5.x owner or admin flag makes an admin",
                            user.Name);
            if (admin && !groupsDecide) {
                // The reason is sought among all entries of that name. With two users "ann", the
                // first plain and the second flagged, the first also gets admin, and only the
                // second entry explains it.
                bool listed = false;
                for (const auto& other : *users) {
                    listed |= other.Name == user.Name &&
                              (other.IsAdmin || other.IsOwner ||
                               other.Permissions.find("GlobalAdminPermission") != std::string::npos);
                }
                fuzz::check(listed, "a 5.x admin carries a flag or the permission", user.Name);
            }
        }
    }
    return 0;
}
