#include "vms_sim/control_api.hpp"

#include <string_view>

#include <nlohmann/json.hpp>

#include "vms_sim/vms_simulator.hpp"

namespace vyrn::vms_sim {

namespace {

using Json = nlohmann::ordered_json;

void reply(platform::HttpResponse& response, int status, const Json& body) {
    response.status = status;
    response.setHeader("Content-Type", "application/json");
    response.body = body.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void fail(platform::HttpResponse& response, int status, const std::string& text) {
    reply(response, status, Json{{"error", text}});
}

// The parsed body when it is a JSON object; otherwise answers 400 and gives nothing.
std::optional<Json> objectBody(platform::HttpResponse& response, const platform::HttpRequest& request) {
    Json body = Json::parse(request.body, nullptr, false);
    if (!body.is_object()) {
        fail(response, 400, "the body must be a JSON object");
        return std::nullopt;
    }
    return body;
}

void info(VmsSimulator& sim, platform::HttpResponse& response, const platform::HttpRequest&) {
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

void listRequests(VmsSimulator& sim, platform::HttpResponse& response, const platform::HttpRequest&) {
    Json out = Json::array();
    for (const auto& r : sim.requests()) {
        out.push_back({{"method", r.method}, {"target", r.target}, {"body", r.body}, {"hasAuthorization", r.hasAuthorization}});
    }
    reply(response, 200, out);
}

void clearRequests(VmsSimulator& sim, platform::HttpResponse& response, const platform::HttpRequest&) {
    sim.clearRequests();
    reply(response, 200, Json::object());
}

void listEvents(VmsSimulator& sim, platform::HttpResponse& response, const platform::HttpRequest&) {
    Json out = Json::array();
    for (const auto& e : sim.genericEvents()) {
        out.push_back({{"path", e.path}, {"source", e.source}, {"caption", e.caption}, {"description", e.description},
                       {"state", e.state}});
    }
    reply(response, 200, out);
}

void listRules(VmsSimulator& sim, platform::HttpResponse& response, const platform::HttpRequest&) {
    reply(response, 200, sim.rules());
}

void addRule(VmsSimulator& sim, platform::HttpResponse& response, const platform::HttpRequest& request) {
    auto body = objectBody(response, request);
    if (!body) return;
    auto id = sim.addRule(*body);
    if (!id) return fail(response, 400, id.error().text());
    reply(response, 200, Json{{"id", *id}});
}

void addUser(VmsSimulator& sim, platform::HttpResponse& response, const platform::HttpRequest& request) {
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

void getFaults(VmsSimulator& sim, platform::HttpResponse& response, const platform::HttpRequest&) {
    reply(response, 200, faultsJson(sim.faults()));
}

void setFaults(VmsSimulator& sim, platform::HttpResponse& response, const platform::HttpRequest& request) {
    auto body = objectBody(response, request);
    if (!body) return;
    auto faults = patchedFaults(sim.faults(), *body);
    if (!faults) return fail(response, 400, faults.error().text());
    if (auto failed = sim.setFaults(*faults)) return fail(response, 500, failed->text());
    reply(response, 200, faultsJson(sim.faults()));
}

void expireTokens(VmsSimulator& sim, platform::HttpResponse& response, const platform::HttpRequest&) {
    sim.expireAllTokens();
    reply(response, 200, Json::object());
}

void advanceClock(VmsSimulator& sim, platform::HttpResponse& response, const platform::HttpRequest& request) {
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
    std::string_view path;
    void (*handler)(VmsSimulator&, platform::HttpResponse&, const platform::HttpRequest&);
};

constexpr ControlRoute kRoutes[] = {
    {"GET", "/control/info", info},
    {"GET", "/control/requests", listRequests},
    {"DELETE", "/control/requests", clearRequests},
    {"GET", "/control/events", listEvents},
    {"GET", "/control/rules", listRules},
    {"POST", "/control/rules", addRule},
    {"POST", "/control/users", addUser},
    {"GET", "/control/faults", getFaults},
    {"POST", "/control/faults", setFaults},
    {"POST", "/control/expire-tokens", expireTokens},
    {"POST", "/control/advance-clock", advanceClock},
};

}  // namespace

void handleControlRequest(VmsSimulator& sim, platform::HttpResponse& response, const platform::HttpRequest& request) {
    bool pathKnown = false;
    for (const auto& route : kRoutes) {
        if (route.path != request.path) continue;
        pathKnown = true;
        if (route.method == request.method) return route.handler(sim, response, request);
    }
    if (pathKnown) return fail(response, 405, "method not allowed: " + request.method);
    fail(response, 404, "unknown control path: " + request.path);
}

}  // namespace vyrn::vms_sim
