// The rules-engine API of 6.1 and later: rest/v4/events/rules and rest/v4/events/generic.
#include "vms_sim/ids.hpp"
#include "vms_sim/router.hpp"
#include "vms_sim/rule_contract.hpp"
#include "vms_sim/rule_shapes.hpp"

namespace vyrn::vms_sim {

namespace {

std::optional<Json> objectBody(const RouteContext& ctx) {
    Json body = Json::parse(ctx.request.body, nullptr, false);
    if (!body.is_object()) return std::nullopt;
    return body;
}

ApiReply listRules(RouteContext& ctx) {
    Json out = Json::array();
    for (const auto& rule : ctx.state.rules.all()) out.push_back(modernShaped(rule));
    return jsonReply(std::move(out));
}

ApiReply getRule(RouteContext& ctx) {
    const StoredRule* rule = ctx.state.rules.find(ctx.params.at(0));
    if (!rule) return errorReply(ErrorId::notFound, "Rule not found");
    return jsonReply(modernShaped(*rule));
}

// A whole rule as POST and PUT take it: event and action present, then the rules engine's
// contract (rule_contract.hpp). The error reply, or none when the rule may be stored.
std::optional<ApiReply> wholeRuleRefusal(const Json& body) {
    if (!body.contains("event") || !body.contains("action")) {
        return errorReply(ErrorId::missingParameter, "Missing required parameter: event, action");
    }
    if (auto refusal = ruleRefusal(body)) return errorReply(ErrorId::invalidParameter, *refusal);
    return std::nullopt;
}

// The ID may come with the body (clients make their own); otherwise one is drawn. A body whose
// ID is taken replaces that rule.
ApiReply createRule(RouteContext& ctx) {
    auto body = objectBody(ctx);
    if (!body) return errorReply(ErrorId::badRequest, "Request body is not a JSON object");
    if (auto refused = wholeRuleRefusal(*body)) return *refused;
    auto id = ruleIdFor(*body);
    if (!id) return errorReply(ErrorId::invalidParameter, "Invalid parameter 'id'");
    return jsonReply(ctx.state.rules.put(*id, RuleShape::Modern, createdModernRule(*body, *id)).body);
}

ApiReply replaceRule(RouteContext& ctx) {
    auto body = objectBody(ctx);
    if (!body) return errorReply(ErrorId::badRequest, "Request body is not a JSON object");
    const StoredRule* rule = ctx.state.rules.find(ctx.params.at(0));
    if (!rule) return errorReply(ErrorId::notFound, "Rule not found");
    if (auto refused = wholeRuleRefusal(*body)) return *refused;
    std::string id = rule->id;
    return jsonReply(ctx.state.rules.put(id, RuleShape::Modern, createdModernRule(*body, id)).body);
}

ApiReply patchRule(RouteContext& ctx) {
    auto body = objectBody(ctx);
    if (!body) return errorReply(ErrorId::badRequest, "Request body is not a JSON object");
    StoredRule* rule = ctx.state.rules.find(ctx.params.at(0));
    if (!rule) return errorReply(ErrorId::notFound, "Rule not found");
    // A legacy-saved rule (6.1.0, 6.1.1) is patched in its rules-engine form and kept so.
    Json stored = modernShaped(*rule);
    if (auto refusal = ruleRefusal(*body, &stored)) return errorReply(ErrorId::invalidParameter, *refusal);
    rule->body = patchedModernRule(stored, *body);
    rule->shape = RuleShape::Modern;
    return jsonReply(rule->body);
}

ApiReply deleteRule(RouteContext& ctx) {
    if (!ctx.state.rules.remove(ctx.params.at(0))) return errorReply(ErrorId::notFound, "Rule not found");
    return emptyReply(ctx.state.modernDeleteNoContent ? 204 : 200);
}

ApiReply genericEvent(RouteContext& ctx) {
    auto body = objectBody(ctx);
    if (!body) return errorReply(ErrorId::badRequest, "Request body is not a JSON object");
    auto text = [&](const char* key) {
        auto it = body->find(key);
        return it != body->end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    ctx.state.events.push_back({ctx.path, text("source"), text("caption"), text("description"), text("state")});
    return emptyReply(200);
}

}  // namespace

std::vector<Route> modernRuleRoutes() {
    return {
        {"GET", "rest/v4/events/rules", ApiGate::ModernOnly, Access::Bearer, true, listRules},
        {"POST", "rest/v4/events/rules", ApiGate::ModernOnly, Access::Bearer, false, createRule},
        {"GET", "rest/v4/events/rules/{id}", ApiGate::ModernOnly, Access::Bearer, true, getRule},
        {"PUT", "rest/v4/events/rules/{id}", ApiGate::ModernOnly, Access::Bearer, false, replaceRule},
        {"PATCH", "rest/v4/events/rules/{id}", ApiGate::ModernOnly, Access::Bearer, false, patchRule},
        {"DELETE", "rest/v4/events/rules/{id}", ApiGate::ModernOnly, Access::Bearer, false, deleteRule},
        {"POST", "rest/v4/events/generic", ApiGate::ModernOnly, Access::Bearer, false, genericEvent},
    };
}

}  // namespace vyrn::vms_sim
