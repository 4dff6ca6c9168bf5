// application/x-www-form-urlencoded bodies and query strings.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/error.hpp"

namespace vyrn::handlers {

// Name to first value; '+' is a space; a bad percent escape makes the whole form unreadable.
platform::Result<std::map<std::string, std::string>> parseForm(std::string_view body);

}  // namespace vyrn::handlers
