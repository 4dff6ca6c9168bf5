// The request handler in-process with the simulator as the VMS, as after start-up: the test's own
// application object on the fixture's database, whose request handler the requests are handed to
// directly, as the HTTP server would hand them over.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "handlers/request_handler.hpp"
#include "integration/nx_sim_fixture.hpp"
#include "platform/text.hpp"
#include "vyrn/application.hpp"

namespace vyrn::handlers {

// The peer address requests come from unless a test names another.
inline constexpr const char* kLoopbackPeer = "127.0.0.1:41000";
// The Host header requests carry unless a test gives one of its own: the program's address as
// its pages and the VMS's callbacks name it.
inline constexpr const char* kProgramHost = "127.0.0.1:8080";

class HandlerFixture : public nx::NxSimFixture {
protected:
    void SetUp() override {
        NxSimFixture::SetUp();
        app_ = std::make_unique<Application>(database());
    }
    void TearDown() override {
        app_.reset();
        NxSimFixture::TearDown();
    }

    Application& app() { return *app_; }
    // One request through the application's request handler, as given.
    void handle(http::HttpResponse& response, const http::HttpRequest& request) {
        requestHandler(response, request, app_->services());
    }

    // One request through the handler; `cookie` is the session cookie's value. Without a Host among
    // `headers` it carries kProgramHost.
    http::HttpResponse send(const std::string& method, const std::string& target, const std::string& body = {},
                            const std::string& cookie = {}, const std::string& peer = kLoopbackPeer,
                            const std::vector<http::HttpHeader>& headers = {}) {
        http::HttpRequest request;
        request.method = method;
        request.target = target;
        request.path = target.substr(0, target.find('?'));
        request.body = body;
        request.peerAddress = peer;
        request.headers = headers;
        bool hasHost = std::any_of(headers.begin(), headers.end(), [](const http::HttpHeader& h) {
            return platform::equalsIgnoreCase(h.name, "Host");
        });
        if (!hasHost) request.headers.push_back({"Host", kProgramHost});
        if (!cookie.empty()) request.headers.push_back({"Cookie", "vyrn-runtime-guid=" + cookie});
        http::HttpResponse response;
        handle(response, request);
        return response;
    }

    // Logs in through the login form as the VMS administrator and confirms the token with a GET of
    // `page`, so later requests carry a known login; the simulator's request log is cleared after.
    // Test bodies check HasFatalFailure() after it in SetUp.
    void logInAsAdministrator(const std::string& page) {
        token_ = cookieValue(
            send("POST", "/login.html", "username=" + sim_->adminName() + "&password=" + sim_->adminPassword()));
        ASSERT_FALSE(token_.empty());
        ASSERT_EQ(send("GET", page, {}, token_).status, 200);  // the token is confirmed from here on
        sim_->clearRequests();
    }

    // The value of the cookie an answer sets.
    static std::string cookieValue(const http::HttpResponse& response) {
        std::string header = response.header("Set-Cookie");
        auto start = header.find('=') + 1;
        return header.substr(start, header.find(';') - start);
    }

    std::string token_;  // the session cookie's value after logInAsAdministrator
    std::unique_ptr<Application> app_;
};

}  // namespace vyrn::handlers
