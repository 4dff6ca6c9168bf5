/*
 * Walks the directories in the order given and stops at the first one the account has no search
 * permission on, putting its path and octal mode into the message.
 */
#include "service/account_reach.hpp"

#include <algorithm>
#include <cstdio>

namespace vyrn::service {

namespace {

bool maySearch(const DirectoryMode& dir, const ServiceAccount& account) {
    if (account.uid == 0u) return true;  // root searches everything
    // An account without a uid yet compares unequal to 0 and to every owner, so it falls through
    // to the groups and then to the others' bit.
    if (account.uid == dir.owner) return (dir.mode & 0100) != 0;
    if (std::find(account.groups.begin(), account.groups.end(), dir.group) != account.groups.end()) {
        return (dir.mode & 0010) != 0;
    }
    return (dir.mode & 0001) != 0;
}

std::string octal(std::uint32_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

}  // namespace

std::optional<std::string> reasonAccountCannotReach(const std::vector<DirectoryMode>& way,
                                                    const ServiceAccount& account) {
    for (const auto& dir : way) {
        if (!maySearch(dir, account)) {
            return "the service account " + account.name + " cannot enter " + dir.path.string() + " (mode " +
                   octal(dir.mode) + "); choose a directory it can reach, such as /opt/vyrn";
        }
    }
    return std::nullopt;
}

}  // namespace vyrn::service
