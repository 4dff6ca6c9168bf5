#include "nx/vms_client.hpp"

#include <atomic>
#include <charconv>

#include "db/settings.hpp"
#include "db/settings_keys.hpp"
#include "nx/rule_api.hpp"
#include "nx/session.hpp"
#include "platform/json_text.hpp"
#include "platform/log.hpp"

namespace vyrn::nx {

using platform::logDebug;
using platform::logError;

namespace {

// Also goes into the URL from getNxServerURL, which a legacy soft trigger hands to the VMS to
// call; it works there because the VMS runs on this same machine.
constexpr const char* kHost = "127.0.0.1";

// Shared by all clients and read anew for each exchange, so a change also reaches clients that
// already exist. Atomic because clients may run on different threads.
std::atomic<std::int64_t> connectTimeoutMs{3000};
std::atomic<std::int64_t> totalTimeoutMs{10000};

http::HttpsTimeouts currentTimeouts() {
    return {std::chrono::milliseconds(connectTimeoutMs.load()), std::chrono::milliseconds(totalTimeoutMs.load())};
}

}  // namespace

VmsSettings readVmsSettings(db::Database& database) {
    namespace keys = db::keys;
    auto v = db::getSettings(database, {keys::kNxPort, keys::kBearerToken, keys::kNxVersion, keys::kHardwareID,
                                        keys::kUsername, keys::kPassword, keys::kPort});
    auto take = [&](std::string_view key) { return db::takeSetting(v, key); };
    return {take(keys::kNxPort),   take(keys::kBearerToken), take(keys::kNxVersion), take(keys::kHardwareID),
            take(keys::kUsername), take(keys::kPassword),    take(keys::kPort)};
}

// Written only when it changes: the value is the same either way, and a write costs a disk sync
// on every VMS request.
void setNxStatus(db::Database& database, std::string_view status) {
    if (db::getSetting(database, db::keys::kNxStatus) != status)
        db::createSetting(database, db::keys::kNxStatus, status);
}

void setNxTimeouts(NxTimeouts timeouts) {
    connectTimeoutMs = timeouts.connect.count();
    totalTimeoutMs = timeouts.total.count();
}

VmsClient::VmsClient(db::Database& database, VmsSettings settings, VmsTransport transport)
    : database_(&database), settings_(std::move(settings)), transport_(std::move(transport)) {}
VmsClient::VmsClient(VmsClient&&) noexcept = default;
VmsClient& VmsClient::operator=(VmsClient&&) noexcept = default;
VmsClient::~VmsClient() = default;

// Ends in a slash because endpoints are written without one. The port is inserted as text, without
// the number check that requestTo makes.
std::string VmsClient::getNxServerURL() const {
    std::string port = settings_.NxPort.empty() ? std::string(kDefaultNxPort) : settings_.NxPort;
    return "https://" + std::string(kHost) + ":" + port + "/";
}

std::string VmsClient::proxyPath(std::string_view endpoint) const {
    // The nx:: qualifier is needed, since inside the class the plain name means this member and
    // hides the free function.
    return nx::proxyPath(settings_.HardwareID, endpoint);
}

// A request to the local VMS, or none when the port setting does not hold a port number.
std::optional<http::HttpsRequest> VmsClient::requestTo(std::string_view method, std::string_view endpoint) const {
    std::string_view port = settings_.NxPort.empty() ? kDefaultNxPort : std::string_view(settings_.NxPort);
    unsigned value = 0;
    auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    // The whole text must be a number, so "7001x" is refused. The upper limit matters because of
    // the cast below: 70000 would wrap to 4464 and reach a different port.
    if (ec != std::errc() || end != port.data() + port.size() || value > 65535) return std::nullopt;
    http::HttpsRequest request;
    request.method = std::string(method);
    request.host = kHost;
    request.port = static_cast<std::uint16_t>(value);
    request.target = "/" + std::string(endpoint);
    return request;
}

NxReply VmsClient::nxAPIRequest(std::string_view endpoint, std::string_view method, std::string_view data,
                                NxStatusScope scope) {
    return attempt(endpoint, method, data, scope, true);
}

NxReply VmsClient::attempt(std::string_view endpoint, std::string_view method, std::string_view data,
                           NxStatusScope scope, bool mayLogIn) {
    const std::string token = settings_.BearerToken;
    auto built = requestTo(method, endpoint);
    if (!built) {
        logError("Failed to create request", {{"err", "invalid port in NxPort"}, {"method", method}});
        return {};
    }
    http::HttpsRequest& request = *built;
    if (method != "GET") {
        request.body = std::string(data);
        request.headers.push_back({"Content-Type", "application/json"});
    }
    request.headers.push_back({"Authorization", "Bearer " + token});

    auto reply = transport_(request, currentTimeouts());
    if (!reply) {
        logDebug("Request failed", {{"err", reply.error().text()}, {"method", method}});
        return {};
    }
    if (reply->status == 401) {
        logDebug("Bearer token expired, refreshing...");
        std::string fresh = mayLogIn ? refreshBearerToken(settings_.Username, settings_.Password) : std::string();
        if (!fresh.empty()) {
            db::createSetting(*database_, db::keys::kBearerToken, fresh);
            settings_.BearerToken = std::move(fresh);
            logDebug("Bearer token refreshed successfully.");
            // Once only: a VMS that refuses a fresh token again is not asked a third time.
            return attempt(endpoint, method, data, scope, false);
        }
        logDebug("Failed to refresh token.");
        setNxStatus(*database_, "Not Connected");
        return {std::nullopt, 401};
    }
    if (reply->status == 200) {
        if (!reply->bodyError.ok()) {
            logDebug("Failed to read response body", {{"err", reply->bodyError.error().text()}});
            setNxStatus(*database_, "Not Connected");
            return {std::nullopt, 200};
        }
        setNxStatus(*database_, token.empty() ? "Not Connected" : "Connected");
        return {std::move(reply->body), 200};
    }
    if (scope == NxStatusScope::Resource) {
        // The VMS answered: it is there, only the resource is not.
        logDebug("Resource not available",
                 {{"statusCode", reply->status}, {"statusText", http::statusText(reply->status)}, {"method", method}});
        return {std::nullopt, reply->status};
    }
    logError("Unexpected status code",
             {{"statusCode", reply->status}, {"statusText", http::statusText(reply->status)}, {"method", method}});
    setNxStatus(*database_, "Not Connected");
    return {std::nullopt, reply->status};
}

// Uses the transport directly instead of nxAPIRequest, so a 401 on the login itself cannot start
// another login. It only returns the token; storing it is left to the caller.
std::string VmsClient::refreshBearerToken(std::string_view user, std::string_view password) {
    if (user.empty() || password.empty()) return {};
    // Both values are quoted as JSON, so a quotation mark or backslash in a password does not
    // break the payload.
    std::string payload =
        "{\"password\":" + platform::jsonQuote(password) + ",\"username\":" + platform::jsonQuote(user) + "}";

    auto built = requestTo("POST", getLoginSessionsEndpoint());
    if (!built) {
        logDebug("Failed to create request", {{"err", "invalid port in NxPort"}});
        return {};
    }
    http::HttpsRequest& request = *built;
    request.headers.push_back({"Content-Type", "application/json"});
    request.body = std::move(payload);

    auto reply = transport_(request, currentTimeouts());
    if (!reply) {
        logDebug("Request failed", {{"err", reply.error().text()}});
        return {};
    }
    if (reply->status != 200) {
        logDebug("Failed to refresh token", {{"statusCode", reply->status}});
        return {};
    }
    if (!reply->bodyError.ok()) {
        logDebug("Failed to read response body", {{"err", reply->bodyError.error().text()}});
        return {};
    }
    auto answer = decodeJsonText<LoginAnswer>(reply->body);
    if (!answer) {
        logDebug("Failed to unmarshal response", {{"err", answer.error().text()}});
        return {};
    }
    // An empty token in the answer looks the same to the caller as a failed login.
    return std::move(answer->Token);
}

std::string VmsClient::getNxServerVersion() const {
    if (settings_.NxVersion.empty()) {
        platform::logWarn("Could not determine NX server version");
        setNxStatus(*database_, "Not Connected");
    }
    return settings_.NxVersion;
}

const VmsGeneration& VmsClient::generation() const {
    const std::string version = getNxServerVersion();
    if (!generation_) generation_ = vmsGenerationOf(version);
    return *generation_;
}

VmsRules VmsClient::rules() { return rulesOf(generation().rules); }

VmsRules VmsClient::softTriggerRules() { return rulesOf(generation().softTriggers); }

VmsRules VmsClient::rulesOf(RuleForm form) {
    std::unique_ptr<const RuleApi>& api = form == RuleForm::Legacy ? legacyRules_ : modernRules_;
    if (!api) api = form == RuleForm::Legacy ? makeLegacyRuleApi() : makeModernRuleApi();
    return VmsRules(*api, *this);
}

std::string VmsClient::restEndpoint(std::string_view resource) const {
    return std::string(generation().restPath) + "/" + std::string(resource);
}

std::string VmsClient::getLoginSessionsEndpoint() const { return restEndpoint("login/sessions"); }

std::string VmsClient::getUsersApiEndpoint() const { return restEndpoint("users"); }

std::string VmsClient::getDevicesApiEndpoint() const { return restEndpoint("devices"); }

std::string VmsClient::getDeviceImageEndpoint() const { return getDevicesApiEndpoint(); }

std::string VmsClient::getServersApiEndpoint() const { return restEndpoint("servers"); }

}  // namespace vyrn::nx
