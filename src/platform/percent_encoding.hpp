// Percent-encoding for query values and path pieces.
#pragma once

#include <string>
#include <string_view>

namespace vyrn::platform {

// Every byte other than letters, digits, "-", ".", "_" and "~" as %XX (upper-case hex), so the
// text can neither add parameters or path pieces nor break a header.
std::string percentEncode(std::string_view text);

// The same for a URL's query component with a space as "+", as Go's url.QueryEscape writes it.
std::string queryEscape(std::string_view text);

}  // namespace vyrn::platform
