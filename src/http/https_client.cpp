// What the HTTPS client's platform back ends share (https_client_posix.cpp, https_client_windows.cpp).
#include "http/https_client.hpp"

#include <boost/beast/http/status.hpp>

namespace vyrn::http {

namespace bhttp = boost::beast::http;

std::string HttpsReply::header(std::string_view name) const { return findHeader(headers, name); }

std::string statusText(int status) {
    auto text = bhttp::obsolete_reason(static_cast<bhttp::status>(status));
    return text == "<unknown-status>" ? std::string() : std::string(text);
}

}  // namespace vyrn::http
