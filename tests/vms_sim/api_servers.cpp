// rest/v{2,4}/servers: the site's servers, this one first.
#include "vms_sim/router.hpp"

namespace vyrn::vms_sim {

namespace {

template <bool v4>
ApiReply listServers(RouteContext& ctx) {
    Json out = Json::array();
    for (const auto& server : ctx.state.servers) out.push_back(serverJson(server, ctx.state.version, v4));
    return jsonReply(std::move(out));
}

}  // namespace

std::vector<Route> serverRoutes() {
    return {
        {"GET", "rest/v2/servers", ApiGate::Any, Access::Bearer, true, listServers<false>},
        {"GET", "rest/v4/servers", ApiGate::ModernOnly, Access::Bearer, true, listServers<true>},
    };
}

}  // namespace vyrn::vms_sim
