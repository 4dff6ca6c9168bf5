// rest/v{2,4}/servers/this/info: who this server is and which version it runs.
#include "vms_sim/router.hpp"

namespace vyrn::vms_sim {

namespace {

ApiReply serverInfo(RouteContext& ctx) {
    SimState& s = ctx.state;
    const SimServer* self = findServer(s.servers, s.serverId);
    Json out{{"id", s.serverIdBraced()},
             {"name", self ? self->name : std::string("vms-sim")},
             {"port", s.port},
             {"type", "Server"},
             {"brand", "hdwitness"},
             {"customization", "default"},
             {"version", s.version.fullText()},
             {"protoVersion", s.version.userGroups() ? 6113 : 5107},
             {"sslAllowed", true},
             {"hwPlatform", "x64"}};
    return jsonReply(std::move(out));
}

}  // namespace

std::vector<Route> serverInfoRoutes() {
    return {
        {"GET", "rest/v2/servers/this/info", ApiGate::Any, Access::Bearer, true, serverInfo},
        {"GET", "rest/v4/servers/this/info", ApiGate::ModernOnly, Access::Bearer, true, serverInfo},
    };
}

}  // namespace vyrn::vms_sim
