/*
 * Carries requests to the VMS on the local machine over HTTPS and keeps the bearer token and the
 * connection status in the settings up to date. nxAPIRequest and the two calls built on it lead to
 * attempt, which reads port and token from the settings each time, sends the request and, on a
 * 401, logs in through refreshBearerToken, stores the new token and tries once more. The login has
 * its own exchange, outside attempt, so a refused login cannot start another one.
 */
#include "nx/nx_request.hpp"

#include <atomic>
#include <charconv>
#include <nlohmann/json.hpp>

#include "db/settings.hpp"
#include "db/settings_keys.hpp"
#include "nx/version_gates.hpp"
#include "platform/https_client.hpp"
#include "platform/json_text.hpp"
#include "platform/log.hpp"

namespace vyrn::nx {

using platform::logDebug;
using platform::logError;

namespace {

constexpr const char* kHost = "127.0.0.1";

// Atomic, so setNxTimeouts can run while requests are under way; currentTimeouts reads them for
// each exchange, so a change holds from the next one on.
std::atomic<std::int64_t> connectTimeoutMs{3000};
std::atomic<std::int64_t> totalTimeoutMs{10000};

platform::HttpsTimeouts currentTimeouts() {
    return {std::chrono::milliseconds(connectTimeoutMs.load()), std::chrono::milliseconds(totalTimeoutMs.load())};
}

// Read at each call, so a changed "NxPort" counts from the next request on. The text comes back
// unchecked; requestTo does the checking.
std::string nxPortText() {
    std::string port = db::getSetting(db::keys::NxPort);
    return port.empty() ? std::string(kDefaultNxPort) : port;
}

// A request to the local VMS, or none when "NxPort" does not hold a port number.
std::optional<platform::HttpsRequest> requestTo(std::string_view method, std::string_view endpoint) {
    std::string port = nxPortText();
    unsigned value = 0;
    auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    // The whole text must be a port number: "7001x" stops early, "-1" does not parse as unsigned
    // and 65536 is out of range, so each gives no request. The check keeps the cast below from
    // cutting a larger number down.
    if (ec != std::errc() || end != port.data() + port.size() || value > 65535) return std::nullopt;
    platform::HttpsRequest request;
    request.method = std::string(method);
    request.host = kHost;
    request.port = static_cast<std::uint16_t>(value);
    request.target = "/" + std::string(endpoint);
    return request;
}


// mayLogIn allows one login after a 401 and is false on the repeat. A bad port and an exchange
// without an answer both return status 0 and leave "nxstatus" as it was.
NxReply attempt(std::string_view endpoint, std::string_view method, std::string_view data, bool mayLogIn) {
    std::string token = db::getSetting(db::keys::BearerToken);
    auto built = requestTo(method, endpoint);
    if (!built) {
        logError("Failed to create request", {{"err", "invalid port in NxPort"}, {"method", method}});
        return {};
    }
    platform::HttpsRequest& request = *built;
    if (method != "GET") {
        request.body = std::string(data);
        request.headers.push_back({"Content-Type", "application/json"});
    }
    // Sent even when no token is stored yet; a 401 in answer then leads to the first login.
    request.headers.push_back({"Authorization", "Bearer " + token});

    auto reply = platform::httpsExchange(request, currentTimeouts());
    if (!reply) {
        logDebug("Request failed", {{"err", reply.error().text()}, {"method", method}});
        return {};
    }
    if (reply->status == 401) {
        logDebug("Bearer token expired, refreshing...");
        std::string fresh = mayLogIn ? refreshBearerToken(db::getSetting(db::keys::Username),
                                                          db::getSetting(db::keys::Password))
                                     : std::string();
        if (!fresh.empty()) {
            // Stored before the repeat, because attempt takes its token from the settings and
            // would otherwise send the refused one again.
            db::createSetting(db::keys::BearerToken, fresh);
            logDebug("Bearer token refreshed successfully.");
            // Once only: a VMS that refuses a fresh token again is not asked a third time.
            return attempt(endpoint, method, data, false);
        }
        logDebug("Failed to refresh token.");
        setNxStatus("Not Connected");
        return {std::nullopt, 401};
    }
    if (reply->status == 200) {
        if (reply->bodyError) {
            logDebug("Failed to read response body", {{"err", reply->bodyError->text()}});
            setNxStatus("Not Connected");
            // The status stays 200 although the body was lost, so callers must test the body and
            // not the status alone.
            return {std::nullopt, 200};
        }
        // A 200 without a token does not prove a login, so the status says "Not Connected" though
        // the body is still returned.
        setNxStatus(token.empty() ? "Not Connected" : "Connected");
        return {std::move(reply->body), 200};
    }
    logError("Unexpected status code",
             {{"statusCode", reply->status}, {"statusText", platform::statusText(reply->status)}, {"method", method}});
    setNxStatus("Not Connected");
    return {std::nullopt, reply->status};
}

}  // namespace

// Written only when it changes: the value is the same either way, and a write costs a disk sync
// on every VMS request.
void setNxStatus(std::string_view status) {
    if (db::getSetting(db::keys::NxStatus) != status) db::createSetting(db::keys::NxStatus, status);
}

void setNxTimeouts(NxTimeouts timeouts) {
    connectTimeoutMs = timeouts.connect.count();
    totalTimeoutMs = timeouts.total.count();
}

std::string getNxServerURL() { return "https://" + std::string(kHost) + ":" + nxPortText() + "/"; }

NxReply nxAPIRequest(std::string_view endpoint, std::string_view method, std::string_view data) {
    return attempt(endpoint, method, data, true);
}

std::optional<std::string> getNxAPI(std::string_view endpoint) { return nxAPIRequest(endpoint, "GET", {}).body; }

NxReply setNxAPI(std::string_view endpoint, std::string_view data, std::string_view method) {
    return nxAPIRequest(endpoint, method, data);
}

std::string getLoginSessionsEndpoint() {
    return isNxVersionAtLeast("6.2") ? "rest/v4/login/sessions" : "rest/v2/login/sessions";
}

std::string getUsersApiEndpoint() { return isNxVersionAtLeast("6.2") ? "rest/v4/users" : "rest/v2/users"; }

// Returns the token without storing it; attempt does that. Empty credentials end here without a
// request.
std::string refreshBearerToken(std::string_view user, std::string_view password) {
    if (user.empty() || password.empty()) return {};
    // jsonQuote adds the quotes and escapes, so a password holding a quote or backslash still
    // gives valid JSON.
    std::string payload =
        "{\"password\":" + platform::jsonQuote(password) + ",\"username\":" + platform::jsonQuote(user) + "}";

    auto built = requestTo("POST", getLoginSessionsEndpoint());
    if (!built) {
        logDebug("Failed to create request", {{"err", "invalid port in NxPort"}});
        return {};
    }
    platform::HttpsRequest& request = *built;
    request.headers.push_back({"Content-Type", "application/json"});
    request.body = std::move(payload);

    auto reply = platform::httpsExchange(request, currentTimeouts());
    if (!reply) {
        logDebug("Request failed", {{"err", reply.error().text()}});
        return {};
    }
    if (reply->status != 200) {
        logDebug("Failed to refresh token", {{"statusCode", reply->status}});
        return {};
    }
    if (reply->bodyError) {
        logDebug("Failed to read response body", {{"err", reply->bodyError->text()}});
        return {};
    }
    // The last argument turns exceptions off; broken JSON comes back as a discarded value instead,
    // which the next line catches.
    auto answer = nlohmann::json::parse(reply->body, nullptr, false);
    if (answer.is_discarded() || !answer.is_object()) {
        logDebug("Failed to unmarshal response", {{"err", "login answer is not a JSON object"}});
        return {};
    }
    auto token = answer.find("token");
    if (token == answer.end() || token->is_null()) return {};
    if (!token->is_string()) {
        logDebug("Failed to unmarshal response", {{"err", "token is not a string"}});
        return {};
    }
    return token->get<std::string>();
}

}  // namespace vyrn::nx
