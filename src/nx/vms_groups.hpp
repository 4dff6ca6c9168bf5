// The VMS's built-in user groups the program names: their members administer the VMS (6.x), may
// press the program's soft triggers and see its notifications.
#pragma once

#include <string_view>

namespace vyrn::nx {

inline constexpr std::string_view kAdministratorsGroupId = "00000000-0000-0000-0000-100000000000";
inline constexpr std::string_view kPowerUsersGroupId = "00000000-0000-0000-0000-100000000001";

}  // namespace vyrn::nx
