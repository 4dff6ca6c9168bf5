// The VMS's user accounts and how each generation lists them (5.x flag strings, 6.x groups).
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "vms_sim/sim_version.hpp"

namespace vyrn::vms_sim {

// Predefined user groups of 6.x.
inline constexpr std::string_view kAdministratorsGroupId = "00000000-0000-0000-0000-100000000000";
inline constexpr std::string_view kPowerUsersGroupId = "00000000-0000-0000-0000-100000000001";
inline constexpr std::string_view kViewersGroupId = "00000000-0000-0000-0000-100000000003";
// The built-in "admin" account has this fixed ID on every real server.
inline constexpr std::string_view kBuiltinAdminId = "99cbc715-539b-4bfe-856f-799b45b69b1e";

struct User {
    std::string id;  // bare lower-case UUID
    std::string name;
    std::string password;
    bool admin = false;
    bool owner = false;  // the built-in administrator
};

class UserStore {
public:
    // Adds the user, or replaces the one of the same name (keeping its ID).
    void put(User user);
    // Names compare byte for byte, as on the real server.
    const User* find(std::string_view name) const;
    bool passwordMatches(std::string_view name, std::string_view password) const;
    const std::vector<User>& all() const { return users_; }

private:
    std::vector<User> users_;
};

// One entry of rest/v{2,4}/users as the given version writes it.
nlohmann::ordered_json userJson(const User& user, const SimVersion& version);

}  // namespace vyrn::vms_sim
