// The build texts and names the command line uses, under the names of the vyrn namespace.
#pragma once

#include <string_view>

#include "platform/build_info.hpp"

namespace vyrn {

using platform::buildDate;
using platform::DefaultPort;
using platform::serviceName;  // the name under which the service is registered
using platform::vyrnVersion;

inline constexpr std::string_view defaultInstallDirectory = "C:\\Program Files\\Vyrn";

}  // namespace vyrn
