// The VMS client: every exchange with the VMS server on this machine goes through one of these.
//
// A client is made for one operation (a page, a callback, a tick) from one snapshot of the
// settings it needs, and sends through a transport: the HTTPS exchange, or whatever a test hands
// it. A 401 logs the service account in again with the snapshot's credentials, stores the new
// token and repeats the request once. Every answer is recorded in the setting "nxstatus", except
// that a missing resource (a camera without a picture) says nothing of the connection. The
// settings it writes go to the database it was made with.
//
// Members that make a request say so by their names (nxAPIRequest, getNxAPI, setNxAPI,
// refreshBearerToken); the generation, endpoints and proxy paths ask nothing of the VMS. What the
// VMS's version decides (the form of its rules, the paths of its REST API) is chosen once per
// client, from the snapshot's version (nx/vms_generation.hpp); the rules go through the rule API
// of that form (rules(), nx/rule_api.hpp).
// A client belongs to one thread at a time.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "db/database.hpp"
#include "http/https_client.hpp"
#include "nx/proxy_path.hpp"
#include "nx/vms_generation.hpp"

namespace vyrn::nx {

// What one request brought back: the body only with status 200; status 0 when no answer came.
struct NxReply {
    std::optional<std::string> body;
    int status = 0;
};

inline constexpr std::string_view kDefaultNxPort = "7001";

// What an answer other than 200 tells of the connection. For most requests any such answer marks
// the VMS "Not Connected". A resource that may simply be missing or broken (a camera's picture:
// 204, 404 or 5xx while the camera is offline or has none) says nothing of the VMS; only a
// refusal of the service account (a 401 that a fresh login does not mend) marks it then.
enum class NxStatusScope { Connection, Resource };

// The settings a client works from.
struct VmsSettings {
    std::string NxPort;       // the VMS's HTTPS port; kDefaultNxPort when empty
    std::string BearerToken;  // the service account's session token, may be empty
    std::string NxVersion;    // the local server's version, empty when unknown
    std::string HardwareID;   // the local server's ID without braces
    std::string Username;     // the service account
    std::string Password;
    std::string Port;  // the program's own HTTP port, where the VMS calls back
};

// The stored settings, read in one statement.
VmsSettings readVmsSettings(db::Database& database);

// One HTTPS exchange; the default sends it over the network.
using VmsTransport = std::function<platform::Result<http::HttpsReply>(const http::HttpsRequest&, http::HttpsTimeouts)>;

// How long one exchange may take. Fixed for the program; tests shorten it.
struct NxTimeouts {
    std::chrono::milliseconds connect{3000};
    std::chrono::milliseconds total{10000};
};
void setNxTimeouts(NxTimeouts timeouts);

class RuleApi;
class VmsRules;

class VmsClient {
public:
    // A client of these settings that records what the VMS answered in `database`'s settings.
    VmsClient(db::Database& database, VmsSettings settings, VmsTransport transport = http::httpsExchange);
    VmsClient(VmsClient&&) noexcept;
    VmsClient& operator=(VmsClient&&) noexcept;
    ~VmsClient();
    // A client of the settings stored in `database`.
    static VmsClient fromSettings(db::Database& database) { return VmsClient(database, readVmsSettings(database)); }

    const VmsSettings& settings() const { return settings_; }
    // The database the client records "nxstatus", a fresh token and the server's identity in.
    db::Database& database() const { return *database_; }

    // One exchange as the service account; endpoints have no leading slash.
    NxReply nxAPIRequest(std::string_view endpoint, std::string_view method, std::string_view data,
                         NxStatusScope scope = NxStatusScope::Connection);
    // Reading operations use the first, writing ones the second.
    std::optional<std::string> getNxAPI(std::string_view endpoint, NxStatusScope scope = NxStatusScope::Connection) {
        return nxAPIRequest(endpoint, "GET", {}, scope).body;
    }
    NxReply setNxAPI(std::string_view endpoint, std::string_view data, std::string_view method) {
        return nxAPIRequest(endpoint, method, data);
    }
    // Logs in with these credentials; the session token, or empty text on any failure.
    std::string refreshBearerToken(std::string_view user, std::string_view password);

    // "https://127.0.0.1:<NxPort or 7001>/".
    std::string getNxServerURL() const;
    // "proxy/https-insecure/{<local server ID>}/" + endpoint: the local server addressed as the
    // VMS writes its ID, in braces.
    std::string proxyPath(std::string_view endpoint) const;

    // The snapshot's version; when it is unknown, a warning and "nxstatus" "Not Connected".
    std::string getNxServerVersion() const;
    // What the VMS speaks, chosen from the snapshot's version on first use and kept for the
    // client's life. While the version is unknown the oldest forms are chosen, and each use warns
    // and sets "nxstatus" "Not Connected" as getNxServerVersion does.
    const VmsGeneration& generation() const;
    // The rules, through the rule API of generation().rules, bound to this client (nx/rule_api.hpp).
    VmsRules rules();
    // The rule API the program's soft triggers are created, and moved to a new ID, in:
    // generation().softTriggers.
    VmsRules softTriggerRules();
    // Under generation().restPath: "rest/v4/..." from 6.2 on, "rest/v2/..." before.
    std::string getLoginSessionsEndpoint() const;
    std::string getUsersApiEndpoint() const;
    std::string getDevicesApiEndpoint() const;
    std::string getDeviceImageEndpoint() const;  // the devices path; the image is "/<id>/image" below it
    std::string getServersApiEndpoint() const;

private:
    NxReply attempt(std::string_view endpoint, std::string_view method, std::string_view data, NxStatusScope scope,
                    bool mayLogIn);
    std::optional<http::HttpsRequest> requestTo(std::string_view method, std::string_view endpoint) const;
    std::string restEndpoint(std::string_view resource) const;
    VmsRules rulesOf(RuleForm form);

    db::Database* database_;
    VmsSettings settings_;
    VmsTransport transport_;
    mutable std::optional<VmsGeneration> generation_;
    // Each form's rule API, made when first used.
    std::unique_ptr<const RuleApi> legacyRules_;
    std::unique_ptr<const RuleApi> modernRules_;
};

// "nxstatus": "Connected" or "Not Connected"; written only when it changes.
void setNxStatus(db::Database& database, std::string_view status);

}  // namespace vyrn::nx
