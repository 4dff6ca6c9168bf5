// A started simulator with a few one-line helpers for the self-test cases.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "tls_client.hpp"
#include "vms_sim/vms_simulator.hpp"

namespace vyrn::vms_sim::selftest {

using Json = nlohmann::ordered_json;

// Sets the version alone; a test that needs other settings changes the returned options before it
// builds the harness.
inline SimOptions optionsFor(std::string version) {
    SimOptions options;
    options.version = std::move(version);
    return options;
}

// Owns one simulator and starts it on construction, so a test talks to it over HTTPS through
// request() and reaches its clock, port and records through the public sim member.
class SimHarness {
public:
    explicit SimHarness(SimOptions options) : sim(std::move(options)) {
        auto failed = sim.start();
        started = failed.ok();
        // gtest's fatal ASSERT macros cannot be used in a constructor, so a failed start is
        // reported here and kept in started, which each test asserts before its first request.
        EXPECT_TRUE(started) << (started ? "" : failed.error().text());
    }

    // POSTs the admin's credentials to rest/<api>/login/sessions; the token, or empty text.
    std::string login(std::string_view api = "v2") {
        auto reply = request("POST", "/rest/" + std::string(api) + "/login/sessions",
                             credentials(sim.adminName(), sim.adminPassword()));
        // Not fatal: the helper returns a value, so the test goes on with whatever token the
        // answer held.
        EXPECT_EQ(reply.status, 200) << reply.body;
        return parse(reply).value("token", "");
    }

    TlsReply request(std::string_view method, std::string_view target, std::string_view body = {},
                     std::string_view token = {}) {
        std::vector<std::pair<std::string, std::string>> headers;
        // An empty token means no header at all, not a bearer header with nothing in it.
        if (!token.empty()) headers.emplace_back("Authorization", "Bearer " + std::string(token));
        return httpsRequest(sim.port(), method, target, body, headers);
    }

    static std::string credentials(std::string_view user, std::string_view password) {
        return Json{{"password", password}, {"username", user}}.dump();
    }

    static Json parse(const TlsReply& reply) {
        // The false turns off exceptions: text that is not JSON yields a discarded value, which
        // the next line reports along with the body.
        Json body = Json::parse(reply.body, nullptr, false);
        EXPECT_FALSE(body.is_discarded()) << "not JSON: " << reply.body;
        return body;
    }

    VmsSimulator sim;
    bool started = false;
};

}  // namespace vyrn::vms_sim::selftest
