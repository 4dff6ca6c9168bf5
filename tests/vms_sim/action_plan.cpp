#include "vms_sim/action_plan.hpp"

#include <utility>

#include "platform/text.hpp"

namespace vyrn::vms_sim {

namespace {

using Json = nlohmann::ordered_json;

std::string methodOr(const std::string& method) { return method.empty() ? "POST" : platform::asciiUppered(method); }

std::string contentTypeOr(std::string type) { return type.empty() ? "application/json" : type; }

void planLegacy(PlannedAction& out, const Json& rule) {
    Json params = objectOf(rule.contains("actionParams") ? rule.at("actionParams") : Json());
    if (out.actionType == "execHttpRequestAction") {
        out.kind = ActionKind::Http;
        out.target = textOf(params, "url");
        out.method = methodOr(textOf(params, "httpMethod"));
        out.contentType = contentTypeOr(textOf(params, "contentType"));
        out.body = substituteEventTexts(textOf(params, "text"), out.event);
    } else if (out.actionType == "showPopupAction") {
        out.kind = ActionKind::Notification;
    }
}

void planModern(PlannedAction& out, const Json& action) {
    if (out.actionType == "http") {
        out.kind = ActionKind::Http;
        out.target = textOf(action, "url");
        out.method = methodOr(textOf(action, "method"));
        out.contentType = contentTypeOr(textOf(action, "contentType"));
        out.body = substituteEventTexts(textOf(action, "content"), out.event);
        if (auto auth = action.find("auth"); auth != action.end()) {
            out.authLogin = textOf(*auth, "login");
            out.authPassword = textOf(*auth, "password");
        }
    } else if (out.actionType == "siteHttp") {
        out.kind = ActionKind::SiteHttp;
        out.target = textOf(action, "endpoint");
        out.method = methodOr(textOf(action, "method"));
        out.contentType = "application/json";
        out.body = substituteEventTexts(textOf(action, "content"), out.event);
    } else if (out.actionType == "desktopNotification") {
        out.kind = ActionKind::Notification;
    }
}

}  // namespace

std::string substituteEventTexts(std::string_view text, const EventTexts& event) {
    const std::pair<std::string_view, const std::string*> placeholders[] = {{"{event.caption}", &event.caption},
                                                                            {"{event.description}", &event.description},
                                                                            {"{event.source}", &event.source}};
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        bool replaced = false;
        if (text[i] == '{') {
            for (const auto& [name, value] : placeholders) {
                if (text.substr(i, name.size()) == name) {
                    out += *value;
                    i += name.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) out.push_back(text[i++]);
    }
    return out;
}

PlannedAction planAction(const StoredRule& rule, const EventTexts& event, int depth) {
    PlannedAction out;
    out.ruleId = rule.id;
    out.event = event;
    out.depth = depth;
    if (rule.shape == RuleShape::Modern) {
        auto action = rule.body.find("action");
        Json object = action != rule.body.end() && action->is_object() ? *action : Json::object();
        out.actionType = textOf(object, "type");
        planModern(out, object);
    } else {
        out.actionType = textOf(rule.body, "actionType");
        planLegacy(out, rule.body);
    }
    return out;
}

}  // namespace vyrn::vms_sim
