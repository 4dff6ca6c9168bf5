// The user name and password carried in the user-info part of a URL.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace vyrn::nx {

// (user name, password) from the URL's user info, percent-decoded; the password is empty when the
// user info has none. A URL without user info, or one that cannot be parsed, gives two empty texts;
// a parse failure is logged at debug level with the error only, never the URL (it may hold a
// password).
std::pair<std::string, std::string> extractCredentialsFromURL(std::string_view url);

}  // namespace vyrn::nx
