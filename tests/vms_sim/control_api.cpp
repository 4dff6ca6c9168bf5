#include "vms_sim/control_api.hpp"

#include <nlohmann/json.hpp>
#include <string_view>

#include "vms_sim/control_devices.hpp"
#include "vms_sim/ids.hpp"
#include "vms_sim/vms_simulator.hpp"

namespace vyrn::vms_sim {

namespace {

using Json = nlohmann::ordered_json;

void reply(http::HttpResponse& response, int status, const Json& body) {
    response.status = status;
    response.setHeader("Content-Type", "application/json");
    response.body = body.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void fail(http::HttpResponse& response, int status, const std::string& text) {
    reply(response, status, Json{{"error", text}});
}

// The parsed body when it is a JSON object; otherwise answers 400 and gives nothing.
std::optional<Json> objectBody(http::HttpResponse& response, const http::HttpRequest& request) {
    Json body = Json::parse(request.body, nullptr, false);
    if (!body.is_object()) {
        fail(response, 400, "the body must be a JSON object");
        return std::nullopt;
    }
    return body;
}

void info(VmsSimulator& sim, http::HttpResponse& response, const http::HttpRequest&) {
    reply(response, 200,
          Json{{"port", sim.port()},
               {"controlPort", sim.controlPort()},
               {"serverId", sim.serverId()},
               {"serverIdHex", sim.serverIdHex()},
               {"version", sim.version()},
               {"fullVersion", sim.fullVersion()},
               {"adminName", sim.adminName()},
               {"adminPassword", sim.adminPassword()}});
}

void listRequests(VmsSimulator& sim, http::HttpResponse& response, const http::HttpRequest&) {
    Json out = Json::array();
    for (const auto& r : sim.requests()) {
        out.push_back({{"method", r.method},
                       {"target", r.target},
                       {"body", r.body},
                       {"hasAuthorization", r.hasAuthorization},
                       {"internal", r.internal}});
    }
    reply(response, 200, out);
}

void clearRequests(VmsSimulator& sim, http::HttpResponse& response, const http::HttpRequest&) {
    sim.clearRequests();
    reply(response, 200, Json::object());
}

void listEvents(VmsSimulator& sim, http::HttpResponse& response, const http::HttpRequest&) {
    Json out = Json::array();
    for (const auto& e : sim.genericEvents()) {
        out.push_back({{"path", e.path},
                       {"source", e.source},
                       {"caption", e.caption},
                       {"description", e.description},
                       {"state", e.state}});
    }
    reply(response, 200, out);
}

void listRules(VmsSimulator& sim, http::HttpResponse& response, const http::HttpRequest&) {
    reply(response, 200, sim.rules());
}

void addRule(VmsSimulator& sim, http::HttpResponse& response, const http::HttpRequest& request) {
    auto body = objectBody(response, request);
    if (!body) return;
    auto id = sim.addRule(*body);
    if (!id) return fail(response, 400, id.error().text());
    reply(response, 200, Json{{"id", *id}});
}

constexpr std::string_view kRulePrefix = "/control/rules/";

void removeRule(VmsSimulator& sim, http::HttpResponse& response, const http::HttpRequest& request) {
    std::string id = request.path.substr(kRulePrefix.size());
    if (!sim.removeRule(id)) return fail(response, 404, "no rule with the ID " + id);
    reply(response, 200, Json::object());
}

void pressSoftTrigger(VmsSimulator& sim, http::HttpResponse& response, const http::HttpRequest& request) {
    auto body = objectBody(response, request);
    if (!body) return;
    auto name = body->find("name");
    if (name == body->end() || !name->is_string()) return fail(response, 400, "expected {\"name\": text}");
    auto pressed = sim.pressSoftTrigger(name->get<std::string>());
    if (!pressed) return fail(response, 404, pressed.error().text());
    reply(response, 200, Json{{"rules", *pressed}});
}

void listActions(VmsSimulator& sim, http::HttpResponse& response, const http::HttpRequest&) {
    Json out = Json::array();
    for (const auto& a : sim.actions()) {
        out.push_back({{"ruleId", a.ruleId},
                       {"actionType", a.actionType},
                       {"target", a.target},
                       {"body", a.body},
                       {"status", a.status},
                       {"outcome", a.outcome}});
    }
    reply(response, 200, out);
}

void clearActions(VmsSimulator& sim, http::HttpResponse& response, const http::HttpRequest&) {
    sim.clearActions();
    reply(response, 200, Json::object());
}

void listNotifications(VmsSimulator& sim, http::HttpResponse& response, const http::HttpRequest&) {
    Json out = Json::array();
    for (const auto& n : sim.notifications()) {
        out.push_back({{"ruleId", n.ruleId},
                       {"actionType", n.actionType},
                       {"caption", n.caption},
                       {"description", n.description},
                       {"source", n.source}});
    }
    reply(response, 200, out);
}

void addUser(VmsSimulator& sim, http::HttpResponse& response, const http::HttpRequest& request) {
    auto body = objectBody(response, request);
    if (!body) return;
    auto name = body->find("name");
    auto password = body->find("password");
    auto admin = body->find("admin");
    if (name == body->end() || !name->is_string() || password == body->end() || !password->is_string() ||
        (admin != body->end() && !admin->is_boolean())) {
        return fail(response, 400, "expected {\"name\": text, \"password\": text, \"admin\": true or false}");
    }
    sim.addUser(name->get<std::string>(), password->get<std::string>(), admin != body->end() && admin->get<bool>());
    reply(response, 200, Json::object());
}

void listDevices(VmsSimulator& sim, http::HttpResponse& response, const http::HttpRequest&) {
    Json out = Json::array();
    for (const auto& device : sim.devices()) out.push_back(deviceControlJson(device));
    reply(response, 200, out);
}

// One camera or a list of them -> {"ids":[...]}, the bare IDs in the order given.
void putDevices(VmsSimulator& sim, http::HttpResponse& response, const http::HttpRequest& request) {
    auto devices = devicesFromControlJson(Json::parse(request.body, nullptr, false));
    if (!devices) return fail(response, 400, devices.error().text());
    Json ids = Json::array();
    for (const auto& device : *devices) {
        sim.putDevice(device);
        ids.push_back(canonicalId(device.id));
    }
    reply(response, 200, Json{{"ids", ids}});
}

void clearDevices(VmsSimulator& sim, http::HttpResponse& response, const http::HttpRequest&) {
    sim.clearDevices();
    reply(response, 200, Json::object());
}

void listServers(VmsSimulator& sim, http::HttpResponse& response, const http::HttpRequest&) {
    Json out = Json::array();
    for (const auto& server : sim.servers()) out.push_back(serverControlJson(server));
    reply(response, 200, out);
}

void putServers(VmsSimulator& sim, http::HttpResponse& response, const http::HttpRequest& request) {
    auto servers = serversFromControlJson(Json::parse(request.body, nullptr, false));
    if (!servers) return fail(response, 400, servers.error().text());
    Json ids = Json::array();
    for (const auto& server : *servers) {
        sim.putServer(server);
        ids.push_back(canonicalId(server.id));
    }
    reply(response, 200, Json{{"ids", ids}});
}

void clearServers(VmsSimulator& sim, http::HttpResponse& response, const http::HttpRequest&) {
    sim.clearServers();
    reply(response, 200, Json::object());
}

void getFaults(VmsSimulator& sim, http::HttpResponse& response, const http::HttpRequest&) {
    reply(response, 200, faultsJson(sim.faults()));
}

void setFaults(VmsSimulator& sim, http::HttpResponse& response, const http::HttpRequest& request) {
    auto body = objectBody(response, request);
    if (!body) return;
    auto faults = patchedFaults(sim.faults(), *body);
    if (!faults) return fail(response, 400, faults.error().text());
    if (auto failed = sim.setFaults(*faults); !failed.ok()) return fail(response, 500, failed.error().text());
    reply(response, 200, faultsJson(sim.faults()));
}

void expireTokens(VmsSimulator& sim, http::HttpResponse& response, const http::HttpRequest&) {
    sim.expireAllTokens();
    reply(response, 200, Json::object());
}

void listTokens(VmsSimulator& sim, http::HttpResponse& response, const http::HttpRequest&) {
    Json out = Json::array();
    for (const auto& session : sim.issuedSessions()) {
        out.push_back({{"token", session.token}, {"username", session.username}});
    }
    reply(response, 200, out);
}

void advanceClock(VmsSimulator& sim, http::HttpResponse& response, const http::HttpRequest& request) {
    auto body = objectBody(response, request);
    if (!body) return;
    auto seconds = body->find("seconds");
    if (seconds == body->end() || !seconds->is_number_integer()) {
        return fail(response, 400, "expected {\"seconds\": whole number}");
    }
    sim.advanceClock(std::chrono::seconds(seconds->get<long long>()));
    reply(response, 200, Json::object());
}

struct ControlRoute {
    std::string_view method;
    std::string_view path;  // ending in '/': any path under it with one more step
    void (*handler)(VmsSimulator&, http::HttpResponse&, const http::HttpRequest&);
};

bool pathMatches(std::string_view pattern, std::string_view path) {
    if (!pattern.ends_with('/')) return pattern == path;
    if (!path.starts_with(pattern) || path.size() == pattern.size()) return false;
    return path.find('/', pattern.size()) == std::string_view::npos;
}

constexpr ControlRoute kRoutes[] = {
    {"GET", "/control/info", info},
    {"GET", "/control/requests", listRequests},
    {"DELETE", "/control/requests", clearRequests},
    {"GET", "/control/events", listEvents},
    {"GET", "/control/rules", listRules},
    {"POST", "/control/rules", addRule},
    {"DELETE", kRulePrefix, removeRule},
    {"POST", "/control/soft-trigger", pressSoftTrigger},
    {"GET", "/control/actions", listActions},
    {"DELETE", "/control/actions", clearActions},
    {"GET", "/control/notifications", listNotifications},
    {"POST", "/control/users", addUser},
    {"GET", "/control/devices", listDevices},
    {"POST", "/control/devices", putDevices},
    {"DELETE", "/control/devices", clearDevices},
    {"GET", "/control/servers", listServers},
    {"POST", "/control/servers", putServers},
    {"DELETE", "/control/servers", clearServers},
    {"GET", "/control/faults", getFaults},
    {"POST", "/control/faults", setFaults},
    {"POST", "/control/expire-tokens", expireTokens},
    {"GET", "/control/tokens", listTokens},
    {"POST", "/control/advance-clock", advanceClock},
};

}  // namespace

void handleControlRequest(VmsSimulator& sim, http::HttpResponse& response, const http::HttpRequest& request) {
    bool pathKnown = false;
    for (const auto& route : kRoutes) {
        if (!pathMatches(route.path, request.path)) continue;
        pathKnown = true;
        if (route.method == request.method) return route.handler(sim, response, request);
    }
    if (pathKnown) return fail(response, 405, "method not allowed: " + request.method);
    fail(response, 404, "unknown control path: " + request.path);
}

}  // namespace vyrn::vms_sim
