// Go's %q quoting of a text: double quotes, backslash escapes for quotes, backslashes, control
// characters and invalid UTF-8 bytes. The log and the option listing quote with it.
#pragma once

#include <string>
#include <string_view>

namespace vyrn::platform {

std::string goQuote(std::string_view text);

}  // namespace vyrn::platform
