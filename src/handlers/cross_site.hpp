// The router's guard against requests that another web site makes a browser send.
#pragma once

#include <string_view>

#include "http/http.hpp"

namespace vyrn::handlers {

// Whether a request changes something: every POST, PUT and DELETE, and the GETs whose row of the
// route table says so (the action links of the automation API, the delete links of the pages and
// the logout link). Reading pages and files changes nothing.
bool isStateChangingRequest(const http::HttpRequest& request);

// Whether a browser says the request was started by another site: "Sec-Fetch-Site" is
// "cross-site" or "same-site", or the "Origin" (scheme, host, port) differs from the address the
// request was sent to. Requests without these headers (the VMS's HTTP actions, scripts) and the
// program's own pages pass.
bool isCrossSiteRequest(const http::HttpRequest& request);

}  // namespace vyrn::handlers
