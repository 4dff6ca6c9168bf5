// The build texts and names the command line uses, under the names of the vyrn namespace.
#pragma once

#include <string_view>

#include "platform/build_info.hpp"

namespace vyrn {

using platform::kBuildDate;
using platform::kDefaultPort;
using platform::kServiceName;  // the name under which the service is registered
using platform::kVyrnVersion;

}  // namespace vyrn
