// The single gateway for VMS requests: base URL, bearer token, re-login on 401, "nxstatus".
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace vyrn::nx {

// What one request brought back: the body only with status 200; status 0 when no answer came.
struct NxReply {
    std::optional<std::string> body;
    int status = 0;
};

inline constexpr std::string_view kDefaultNxPort = "7001";

// "https://127.0.0.1:<NxPort or 7001>/"; endpoints are appended without a leading slash.
std::string getNxServerURL();

// One exchange with the VMS as the service account. A 401 logs in again with the stored
// credentials and repeats the request once.
NxReply nxAPIRequest(std::string_view endpoint, std::string_view method, std::string_view data);

// Reading operations use the first, writing ones the second.
std::optional<std::string> getNxAPI(std::string_view endpoint);
NxReply setNxAPI(std::string_view endpoint, std::string_view data, std::string_view method);

// "rest/v4/..." from 6.2 on, "rest/v2/..." before.
std::string getLoginSessionsEndpoint();
std::string getUsersApiEndpoint();

// Logs in with these credentials; the session token, or empty text on any failure.
std::string refreshBearerToken(std::string_view user, std::string_view password);

// "nxstatus": "Connected" or "Not Connected".
void setNxStatus(std::string_view status);

// How long one exchange may take. Fixed for the program; tests shorten it.
struct NxTimeouts {
    std::chrono::milliseconds connect{3000};
    std::chrono::milliseconds total{10000};
};
void setNxTimeouts(NxTimeouts timeouts);

}  // namespace vyrn::nx
