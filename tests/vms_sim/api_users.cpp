// rest/v{2,4}/users: the user list, shaped per version (5.x permission flags, 6.x groups).
#include "vms_sim/router.hpp"

namespace vyrn::vms_sim {

namespace {

// `permissions=GlobalAdminPermission` works through the generic filter: on 5.x it matches the
// flag inside the '|'-joined string, on 6.x no permission word equals it, so nobody matches.
ApiReply listUsers(RouteContext& ctx) {
    Json out = Json::array();
    for (const auto& user : ctx.state.users.all()) out.push_back(userJson(user, ctx.state.version));
    return jsonReply(std::move(out));
}

}  // namespace

std::vector<Route> userRoutes() {
    return {
        {"GET", "rest/v2/users", ApiGate::Any, Access::Bearer, true, listUsers},
        {"GET", "rest/v4/users", ApiGate::ModernOnly, Access::Bearer, true, listUsers},
    };
}

}  // namespace vyrn::vms_sim
