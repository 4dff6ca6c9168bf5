#include "vms_sim/action_runner.hpp"

#include "http/https_client.hpp"
#include "platform/crypto.hpp"
#include "platform/log.hpp"
#include "platform/text.hpp"
#include "vms_sim/action_url.hpp"
#include "vms_sim/http_sender.hpp"

namespace vyrn::vms_sim {

namespace {

constexpr std::chrono::seconds kSendTimeout{5};

bool isOwnServer(const ActionUrl& url, std::uint16_t ownPort) {
    return url.scheme == "https" && url.port == ownPort &&
           (url.host == "127.0.0.1" || platform::equalsIgnoreCase(url.host, "localhost"));
}

std::string basicAuth(const std::string& user, const std::string& password) {
    std::string pair = user + ":" + password;
    return "Basic " + platform::base64Encode(platform::Bytes(pair.begin(), pair.end()));
}

}  // namespace

ActionRunner::ActionRunner(ActionHost host)
    : host_(std::move(host)), thread_([this](std::stop_token stop) { work(stop); }) {}

ActionRunner::~ActionRunner() {
    thread_.request_stop();
    if (thread_.joinable()) thread_.join();
}

void ActionRunner::enqueue(std::vector<PlannedAction> actions) {
    if (actions.empty()) return;
    {
        std::lock_guard lock(mutex_);
        for (auto& action : actions) queue_.push_back(std::move(action));
    }
    wake_.notify_one();
}

bool ActionRunner::waitIdle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, timeout, [&] { return queue_.empty() && !busy_; });
}

void ActionRunner::work(std::stop_token stop) {
    while (true) {
        PlannedAction action;
        {
            std::unique_lock lock(mutex_);
            busy_ = false;
            if (queue_.empty()) idle_.notify_all();
            if (!wake_.wait(lock, stop, [&] { return !queue_.empty(); }) || stop.stop_requested()) return;
            action = std::move(queue_.front());
            queue_.pop_front();
            busy_ = true;
        }
        perform(action, stop);
    }
}

void ActionRunner::perform(const PlannedAction& action, std::stop_token stop) {
    ActionRecord record{action.ruleId, action.actionType, {}, action.body, 0, {}};
    std::optional<Notification> notification;
    if (action.depth >= kMaxChainDepth) {
        record.outcome = "tooDeep";
        platform::logError("VMS simulator rule chain too deep, action not run",
                           {{"rule", action.ruleId}, {"action", action.actionType}});
    } else if (action.kind == ActionKind::Notification) {
        record.body.clear();
        record.outcome = "notified";
        notification = Notification{action.ruleId, action.actionType, action.event.caption, action.event.description,
                                    action.event.source};
    } else if (action.kind == ActionKind::SiteHttp) {
        record.target = action.target;
        std::string target = action.target.starts_with('/') ? action.target : "/" + action.target;
        auto result =
            host_.dispatch({action.method, target, action.body, action.contentType, std::nullopt, action.depth});
        record.status = result.status;
        record.outcome = "sent";
        enqueue(std::move(result.fired));
    } else if (action.kind == ActionKind::Http) {
        record.target = maskedUrl(action.target);
        record.status = sendHttp(action, stop);
        record.outcome = record.status != 0 ? "sent" : "failed";
    } else {
        record.body.clear();
        record.outcome = "unsupported";
    }
    platform::logDebug("VMS simulator rule action", {{"rule", record.ruleId},
                                                     {"action", record.actionType},
                                                     {"target", record.target},
                                                     {"status", record.status},
                                                     {"outcome", record.outcome}});
    host_.record(std::move(record), std::move(notification));
}

int ActionRunner::sendHttp(const PlannedAction& action, std::stop_token stop) {
    auto url = parseActionUrl(action.target);
    if (!url) {
        platform::logError("VMS simulator rule action has a bad URL",
                           {{"rule", action.ruleId}, {"err", url.error().text()}});
        return 0;
    }
    std::string user = url->hasUserInfo ? url->user : action.authLogin;
    std::string password = url->hasUserInfo ? url->password : action.authPassword;

    if (isOwnServer(*url, host_.ownPort())) {
        auto result = host_.dispatch({action.method, url->target, action.body, action.contentType,
                                      std::make_pair(user, password), action.depth});
        enqueue(std::move(result.fired));
        return result.status;
    }
    std::vector<http::HttpHeader> headers{{"Content-Type", action.contentType}};
    if (!user.empty()) headers.push_back({"Authorization", basicAuth(user, password)});
    if (url->scheme == "http") {
        auto reply =
            sendPlainHttp({action.method, url->host, url->port, url->target, headers, action.body}, kSendTimeout, stop);
        if (reply.status == 0) {
            platform::logError("VMS simulator rule action got no answer",
                               {{"rule", action.ruleId}, {"err", reply.error}});
        }
        return reply.status;
    }
    if (url->scheme == "https") {
        http::HttpsRequest request{action.method, url->host, url->port, url->target, headers, action.body};
        auto reply = http::httpsExchange(request, {std::chrono::seconds(2), kSendTimeout});
        if (!reply) {
            platform::logError("VMS simulator rule action got no answer",
                               {{"rule", action.ruleId}, {"err", reply.error().text()}});
            return 0;
        }
        return reply->status;
    }
    platform::logError("VMS simulator rule action has an unsupported URL scheme",
                       {{"rule", action.ruleId}, {"scheme", url->scheme}});
    return 0;
}

}  // namespace vyrn::vms_sim
