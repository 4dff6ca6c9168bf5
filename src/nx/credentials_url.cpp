/*
 * Parses a URL and returns its user info as a pair.
 */
#include "nx/credentials_url.hpp"

#include <boost/url/parse.hpp>

#include "platform/log.hpp"

namespace vyrn::nx {

std::pair<std::string, std::string> extractCredentialsFromURL(std::string_view url) {
    auto parsed = boost::urls::parse_uri(url);
    if (!parsed) {
        platform::logDebug("Failed to parse URL for credential extraction", {{"err", parsed.error().message()}});
        return {};
    }
    if (!parsed->has_userinfo()) return {};
    // Both calls return decoded strings of their own, independent of the caller's text.
    return {parsed->user(), parsed->password()};
}

}  // namespace vyrn::nx
