// A VMS client for tests that need no simulator: its transport records every request and answers
// with what the test scripted (by default: no answer, as a VMS that is down).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "nx/vms_client.hpp"

namespace vyrn::testing {

class FakeVms {
public:
    using Answer = std::function<platform::Result<http::HttpsReply>(const http::HttpsRequest&)>;

    // The requests sent so far, in order.
    std::vector<http::HttpsRequest> requests() const { return state_->requests; }
    // What every request gets from now on.
    void answerWith(Answer answer) { state_->answer = std::move(answer); }

    // A client of these settings sending through this fake, recording what it hears in
    // `database`; it may outlive nothing of the test.
    nx::VmsClient client(db::Database& database, nx::VmsSettings settings = {}) const {
        return nx::VmsClient(database, std::move(settings),
                             [state = state_](const http::HttpsRequest& request, http::HttpsTimeouts) {
                                 state->requests.push_back(request);
                                 return state->answer(request);
                             });
    }

private:
    struct State {
        std::vector<http::HttpsRequest> requests;
        Answer answer = [](const http::HttpsRequest&) -> platform::Result<http::HttpsReply> {
            return platform::Error("dial tcp: connection refused");
        };
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// A reply with this status and body.
inline http::HttpsReply reply(int status, std::string body = {}) {
    http::HttpsReply r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

}  // namespace vyrn::testing
