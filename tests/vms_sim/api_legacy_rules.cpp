// The ec2 rule API of versions below 6.1.2, and api/createEvent (kept by 6.x servers too).
#include "vms_sim/ids.hpp"
#include "vms_sim/router.hpp"
#include "vms_sim/rule_shapes.hpp"

namespace vyrn::vms_sim {

namespace {

ApiReply getEventRules(RouteContext& ctx) {
    std::string onlyId = queryValue(ctx.query, "id");
    Json out = Json::array();
    for (const auto& rule : ctx.state.rules.all()) {
        if (onlyId.empty() || rule.id == canonicalId(onlyId)) out.push_back(legacyShaped(rule));
    }
    return jsonReply(std::move(out));
}

// Creates or updates: fields the body leaves out keep their stored values, so
// {"id":…,"disabled":true} switches a rule off and changes nothing else. A rule the rules
// engine wrote (6.1.0, 6.1.1) is taken in its legacy form and kept in that form from then on.
ApiReply saveEventRule(RouteContext& ctx) {
    Json body = Json::parse(ctx.request.body, nullptr, false);
    if (!body.is_object()) return errorReply(ErrorId::badRequest, "Request body is not a JSON object");
    auto id = ruleIdFor(body);
    if (!id) return errorReply(ErrorId::invalidParameter, "Invalid parameter 'id'");
    const StoredRule* existing = ctx.state.rules.find(*id);
    Json base = existing ? legacyShaped(*existing) : Json();
    Json saved = savedLegacyRule(existing ? &base : nullptr, body, *id);
    return jsonReply(ctx.state.rules.put(*id, RuleShape::Legacy, std::move(saved)).body);
}

ApiReply removeEventRule(RouteContext& ctx) {
    Json body = Json::parse(ctx.request.body, nullptr, false);
    auto it = body.is_object() ? body.find("id") : body.end();
    if (!body.is_object() || it == body.end() || !it->is_string()) {
        return errorReply(ErrorId::missingParameter, "Missing required parameter: id");
    }
    const StoredRule* rule = ctx.state.rules.find(it->get<std::string>());
    if (!rule) return errorReply(ErrorId::notFound, "Rule not found");
    if (rule->shape == RuleShape::Legacy && rule->body.value("system", false)) {
        return errorReply(ErrorId::forbidden, "System rules cannot be removed");
    }
    ctx.state.rules.remove(rule->id);
    return jsonReply(legacyOkBody());
}

std::string textField(const Json& body, const QueryParams& query, const char* key) {
    if (body.is_object()) {
        auto it = body.find(key);
        if (it != body.end() && it->is_string()) return it->get<std::string>();
    }
    return queryValue(query, key);
}

// Fields come from the query (GET) or a JSON body (POST).
ApiReply createEvent(RouteContext& ctx) {
    Json body = ctx.request.body.empty() ? Json::object() : Json::parse(ctx.request.body, nullptr, false);
    if (ctx.request.method == "POST" && !body.is_object()) {
        return errorReply(ErrorId::badRequest, "Request body is not a JSON object");
    }
    ctx.state.events.push_back({ctx.path, textField(body, ctx.query, "source"), textField(body, ctx.query, "caption"),
                                textField(body, ctx.query, "description"), textField(body, ctx.query, "state")});
    return jsonReply(legacyOkBody());
}

}  // namespace

std::vector<Route> legacyRuleRoutes() {
    return {
        {"GET", "ec2/getEventRules", ApiGate::LegacyRules, Access::Bearer, false, getEventRules},
        {"POST", "ec2/saveEventRule", ApiGate::LegacyRules, Access::Bearer, false, saveEventRule},
        {"POST", "ec2/removeEventRule", ApiGate::LegacyRules, Access::Bearer, false, removeEventRule},
        // 6.x still takes generic events here; 6.1.2 soft triggers post to it.
        {"GET", "api/createEvent", ApiGate::Any, Access::Bearer, false, createEvent},
        {"POST", "api/createEvent", ApiGate::Any, Access::Bearer, false, createEvent},
    };
}

}  // namespace vyrn::vms_sim
