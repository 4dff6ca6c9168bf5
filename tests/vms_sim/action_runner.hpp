// The simulator's rule-action worker: actions of fired rules run here one after another, off
// the request threads and without the simulator's lock, because the receiver of an HTTP action
// typically calls the simulator back before it answers.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "vms_sim/action_plan.hpp"
#include "vms_sim/action_records.hpp"

namespace vyrn::vms_sim {

// Actions whose chain of rules calling the server itself is this long are not run.
inline constexpr int kMaxChainDepth = 5;

// A request a rule action sends to the server's own API, served in-process.
struct InternalRequest {
    std::string method;
    std::string target;  // path and query, starting with "/"
    std::string body;
    std::string contentType;
    // The user and password the URL carried; none for the server calling itself (siteHttp).
    std::optional<std::pair<std::string, std::string>> credentials;
    int depth = 0;  // of the action sending it
};

struct DispatchResult {
    int status = 0;
    std::vector<PlannedAction> fired;  // actions of rules that the request's generic events fired
};

// What the worker needs from the simulator; called on the worker thread.
struct ActionHost {
    // The HTTPS port: https URLs to 127.0.0.1 or localhost on it are served in-process.
    std::function<std::uint16_t()> ownPort;
    std::function<DispatchResult(const InternalRequest&)> dispatch;
    std::function<void(ActionRecord, std::optional<Notification>)> record;
};

class ActionRunner {
public:
    explicit ActionRunner(ActionHost host);
    // Forgets the actions still queued, gives up a request in flight and joins the worker.
    ~ActionRunner();
    ActionRunner(const ActionRunner&) = delete;
    ActionRunner& operator=(const ActionRunner&) = delete;

    void enqueue(std::vector<PlannedAction> actions);
    // True once nothing is queued or running; false when the timeout passed first.
    bool waitIdle(std::chrono::milliseconds timeout);

private:
    void work(std::stop_token stop);
    void perform(const PlannedAction& action, std::stop_token stop);
    int sendHttp(const PlannedAction& action, std::stop_token stop);

    ActionHost host_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::condition_variable idle_;
    std::deque<PlannedAction> queue_;
    bool busy_ = false;
    std::jthread thread_;  // last: joined before the members it uses go
};

}  // namespace vyrn::vms_sim
