// A simulated Nx Witness server for tests and demos: HTTPS on 127.0.0.1 with a self-signed
// certificate, answering as a chosen VMS version, with faults to switch on at run time.
//
// VMS API served (paths relative to https://127.0.0.1:<port>/; any of them may also be sent as
// "proxy/https-insecure/<this server's ID, braces optional>/<path>"; another ID gives 404):
//   every version  POST rest/v2/login/sessions, GET|DELETE rest/v2/login/sessions/{token},
//                  GET rest/v2/users, GET rest/v2/servers/this/info, GET rest/v2/servers,
//                  GET rest/v2/devices, GET rest/v2/devices/{id}/image,
//                  GET|POST api/createEvent
//   below 6.1.2    GET ec2/getEventRules, POST ec2/saveEventRule, POST ec2/removeEventRule
//   6.1 and later  POST rest/v4/login/sessions, GET|DELETE rest/v4/login/sessions/{token},
//                  GET rest/v4/users, GET rest/v4/servers/this/info, GET rest/v4/servers,
//                  GET rest/v4/devices, GET rest/v4/devices/{id}/image,
//                  GET|POST rest/v4/events/rules, GET|PUT|PATCH|DELETE rest/v4/events/rules/{id},
//                  POST rest/v4/events/generic
// Everything but the login POST and the session DELETE (a logout: the token in the path is the
// credential; 404 when no live session has it, as for a lookup) needs "Authorization: Bearer
// <live token>" (401 otherwise).
// Paths of the other API generation and unknown paths answer 404.
// Lists (users, servers, devices) take `field=value` filters, `_orderBy` (repeatable) and
// `_with` (query.hpp); any JSON answer is indented with `_pretty=true`; `_format` is ignored.
//
// Servers and cameras (devices.hpp): this server is always listed, first; `--seed demo` adds
// three more and a few dozen cameras (demo_devices.cpp), `cameras` many synthetic ones. Server
// IDs are in braces on both APIs, device IDs in braces on v2 and bare on v4; a v4 server keeps
// its endpoints under "network.endpoints", a v2 one at the top. A device's image is a JPEG drawn
// from its ID (camera_picture.hpp), 640x480 unless `size` ("WxH", each 32..4096 or 0 or less to
// follow the 4:3 frame; else 422) asks otherwise; a camera that is "Offline" or "Unauthorized"
// answers 204 without a body, an unknown ID 404 (v2: any spelling; v4: a plain UUID in any
// case, braces answer 422).
// The rules engine (rest/v4/events/rules) holds the VMS's contract (rule_contract.hpp): a POST
// or PUT whose event or action holds a field its type does not declare, lacks a required one or
// has an unknown type, and a PATCH that would, answers 422 invalidParameter ("Unexpected field
// \"<name>\"", "Missing required field \"<name>\"") and stores nothing. Rules added through the
// control API or addRule are stored as given, like those a lenient release took.
// 6.1.0 and 6.1.1 serve both rule APIs over one set of rules: each lists every rule, those the
// other API wrote converted to its shape (rule_shapes.hpp). A rule keeps the shape of the API
// that last wrote it, and runs as a rule of that shape.
//
// Rules run. A generic event fires every enabled rule whose condition it meets: legacy
// "userDefinedEvent" rules, whose eventCondition "caption", "description" and "resourceName"
// must be parts of the event's caption, description and source (empty = any); rules-engine
// "generic" rules, whose event.caption/description/source {"checkType":"containsKeywords",
// "value":"k1 k2"} need any keyword to be a part of the field (no value = any). Pressing a soft
// trigger fires the enabled legacy "softwareTriggerEvent" rules whose condition caption is its
// name and "softTrigger" rules with that event.triggerName. The request is answered at once;
// the actions run afterwards on a worker thread, one after another:
//   execHttpRequestAction (actionParams "url", "text", "httpMethod", "contentType") and http
//     (action "url", "content", "method", "contentType"): the body with {event.caption},
//     {event.description} and {event.source} replaced is sent to the URL (method POST and
//     Content-Type application/json when the rule names none; 5 s limit). An https URL to
//     127.0.0.1 or localhost on this server's port is served in-process, authorised by the
//     user and password in the URL (query-decoded: "+" is a space), or 401; other URLs go
//     over the network, with Basic authorisation when the URL (or http "auth") names a user.
//   siteHttp (action "endpoint", "content", "method"): served in-process, no credentials needed.
//   showPopupAction, desktopNotification: a notification is recorded.
//   anything else: recorded as "unsupported".
// In-process requests show in the request log with "internal": true, and their generic events
// fire rules in turn; a chain stops after 5 such steps (the action cut off is recorded as
// "tooDeep"). Faults do not touch in-process requests. Rule schedules and aggregation
// intervals are not evaluated.
//
// Control API (plain HTTP on 127.0.0.1:<controlPort>, JSON in and out, no authentication):
//   GET    /control/info           {"port","controlPort","serverId","serverIdHex","version",
//                                   "fullVersion","adminName","adminPassword"}
//   GET    /control/requests       [{"method","target","body","hasAuthorization","internal"}],
//                                   oldest first
//   DELETE /control/requests       forget them
//   GET    /control/events         [{"path","source","caption","description","state"}]: generic
//                                   events received
//   GET    /control/rules          the rule list as the running version's rule API shows it
//   POST   /control/rules          add or replace a rule given in that shape -> {"id"}
//   DELETE /control/rules/{id}     remove it (any spelling of the ID; braces escaped as %7B %7D)
//                                   -> {}; 404 when unknown
//   POST   /control/soft-trigger   {"name":"Night"}: press that button -> {"rules":n}, the number
//                                   of rules whose action was started; 404 when none
//   GET    /control/actions        [{"ruleId","actionType","target","body","status","outcome"}]:
//                                   the rule actions run, oldest first (see ActionRecord)
//   DELETE /control/actions        forget them and the notifications
//   GET    /control/notifications  [{"ruleId","actionType","caption","description","source"}]
//   POST   /control/users          {"name","password","admin":bool} -> 200
//   GET    /control/devices        [{"id","name","vendor","model","mac","user","password",
//                                   "status","serverId"}]: the cameras
//   POST   /control/devices        one such object or a list of them, "id" (a UUID, braces
//                                   optional) required: add or replace -> {"ids":[bare IDs]}
//   DELETE /control/devices        every camera gone -> {}
//   GET    /control/servers        [{"id","name","status","platform","variant","variantVersion",
//                                   "endpoints":[text]}]: the servers, this one first
//   POST   /control/servers        like POST /control/devices, for servers
//   DELETE /control/servers        every server but this one gone -> {}
//   GET    /control/faults         {"down","stall","delayMs","garbage","status500","unauthorized"}
//   POST   /control/faults         any of those keys; the others stay -> the faults now
//   POST   /control/expire-tokens  every session ends now
//   GET    /control/tokens         [{"token","username"}]: every bearer token the login API
//                                   handed out, oldest first, ended ones too
//   POST   /control/advance-clock  {"seconds":n}: the simulator's clock moves on n seconds
// Errors answer 400 (bad body) or 404 (unknown path) with {"error":"<text>"}.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/error.hpp"
#include "vms_sim/action_records.hpp"
#include "vms_sim/faults.hpp"
#include "vms_sim/request_log.hpp"
#include "vms_sim/sim_options.hpp"
#include "vms_sim/sim_state.hpp"

namespace vyrn::vms_sim {

class VmsSimulator {
public:
    explicit VmsSimulator(SimOptions options = {});
    ~VmsSimulator();  // stops
    VmsSimulator(const VmsSimulator&) = delete;
    VmsSimulator& operator=(const VmsSimulator&) = delete;

    // Makes the certificate and opens the ports; fails on an unknown version, a bad server ID
    // or a port in use. Users and rules may be added before it.
    platform::Status start();
    // Closes the ports and ends the rule-action worker: queued actions are dropped, a plain-HTTP
    // request in flight is given up.
    void stop();

    std::uint16_t port() const;         // the HTTPS port, once started
    std::uint16_t controlPort() const;  // 0 without a control API
    std::string baseUrl() const;        // "https://127.0.0.1:<port>/"
    std::string serverId() const;       // "{xxxxxxxx-...}"
    std::string serverIdHex() const;    // 32 hex digits
    std::string version() const;        // "6.2.0"
    std::string fullVersion() const;    // "6.2.0.<build>"
    std::string adminName() const;
    std::string adminPassword() const;

    // Adds the user or replaces the one of that name.
    void addUser(const std::string& name, const std::string& password, bool admin);

    // Adds the camera, or replaces the one with that ID in any spelling; IDs are kept bare and
    // in lower case. An empty serverId puts it on this server.
    void putDevice(const SimDevice& device);
    void clearDevices();  // every camera gone
    std::vector<SimDevice> devices() const;
    // Adds the server, or replaces the one with that ID in any spelling (this one too).
    void putServer(const SimServer& server);
    void clearServers();                     // every server but this one gone
    std::vector<SimServer> servers() const;  // this one first

    void setDown(bool down);
    void setStall(bool stall);  // switching it off also closes the connections it held
    void setDelay(std::chrono::milliseconds delay);
    void setGarbage(bool garbage);
    void setStatus500(bool on);
    void setUnauthorized(bool on);
    Faults faults() const;
    // Applies every field at once, as the control API does.
    platform::Status setFaults(const Faults& faults);

    void expireAllTokens();
    // Every session the login API handed out, oldest first, ended ones too.
    std::vector<Session> issuedSessions() const;
    // Moves the simulator's clock, so session lifetimes run out without sleeping.
    void advanceClock(std::chrono::seconds by);

    std::vector<RecordedRequest> requests() const;
    void clearRequests();
    std::vector<GenericEvent> genericEvents() const;

    // The rules as the running version's rule API lists them (ec2 objects below 6.1,
    // rules-engine ones from 6.1, legacy-saved rules of 6.1.1 converted).
    nlohmann::ordered_json rules() const;
    // Adds a rule given in that same shape (replacing one with the same ID); returns its ID.
    platform::Result<std::string> addRule(const nlohmann::ordered_json& rule);
    // Removes the rule of that ID in any spelling (braces or not, any case); false when unknown.
    bool removeRule(const std::string& id);

    // Presses the soft-trigger button of that name, as a user of the VMS does: the actions of
    // the enabled rules of that name are started. Returns their number; an error when there is
    // none or the simulator is not running.
    platform::Result<int> pressSoftTrigger(const std::string& name);

    // The rule actions run so far, in the order they finished, and the notifications shown.
    std::vector<ActionRecord> actions() const;
    std::vector<Notification> notifications() const;
    void clearActions();  // both
    // Waits until at least `count` actions are recorded; false when the timeout passes first.
    bool waitForActions(std::size_t count, std::chrono::milliseconds timeout);
    // Waits until no rule action is queued or running; false when the timeout passes first.
    bool waitForIdle(std::chrono::milliseconds timeout);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace vyrn::vms_sim
