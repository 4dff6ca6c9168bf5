// Logging in, bearer tokens and their end, on both API generations.
#include <gtest/gtest.h>

#include "sim_harness.hpp"
#include "support/process.hpp"

namespace vyrn::vms_sim::selftest {
namespace {

using namespace std::chrono_literals;

struct LoginCase {
    const char* version;
    const char* api;  // "v2" or "v4"
    // Whether the login answer carries an "id" field; among the cases below that holds for v4
    // alone.
    bool answersWithId;
};

class LoginTest : public ::testing::TestWithParam<LoginCase> {};

TEST_P(LoginTest, TokenOpensTheApiAndDescribesItsSession) {
    const auto& c = GetParam();
    SimHarness h(optionsFor(c.version));
    ASSERT_TRUE(h.started);
    std::string sessions = std::string("/rest/") + c.api + "/login/sessions";

    auto login = h.request("POST", sessions, SimHarness::credentials("admin", h.sim.adminPassword()));
    ASSERT_EQ(login.status, 200) << login.body;
    Json session = SimHarness::parse(login);
    std::string token = session.value("token", "");
    // A search starting at 0 can match nowhere but the beginning, so a result of 0 means the token
    // starts with this prefix.
    EXPECT_EQ(token.rfind("vms-" + h.sim.serverIdHex() + "-", 0), 0u) << token;
    // 4 for "vms-", 32 for the server ID in hex and 1 for the second dash; anything longer has a
    // part of its own after the prefix.
    EXPECT_GT(token.size(), 4 + 32 + 1u);
    EXPECT_EQ(session.value("username", ""), "admin");
    // 30 days in seconds: 30 * 86400.
    EXPECT_EQ(session.value("expiresInS", 0), 2592000);
    // The fallback -1 makes a missing field fail; 0 would let it pass as a new session.
    EXPECT_EQ(session.value("ageS", -1), 0);
    EXPECT_EQ(session.contains("id"), c.answersWithId);

    auto users = h.request("GET", std::string("/rest/") + c.api + "/users", {}, token);
    EXPECT_EQ(users.status, 200) << users.body;
    EXPECT_TRUE(SimHarness::parse(users).is_array());

    auto lookup = h.request("GET", sessions + "/" + token, {}, token);
    ASSERT_EQ(lookup.status, 200) << lookup.body;
    EXPECT_EQ(SimHarness::parse(lookup).value("username", ""), "admin");
    EXPECT_EQ(SimHarness::parse(lookup).value("token", ""), token);

    auto unknown = h.request("GET", sessions + "/vms-unknown", {}, token);
    EXPECT_EQ(unknown.status, 404);

    // The request carried the password, not an Authorization header; the lookup carried one.
    auto recorded = h.sim.requests();
    // Guards the indexing below. Requests are recorded in order of arrival: entry 0 is the login,
    // entry 1 the user list sent with the token.
    ASSERT_GE(recorded.size(), 3u);
    EXPECT_EQ(recorded[0].method, "POST");
    EXPECT_EQ(recorded[0].target, sessions);
    EXPECT_FALSE(recorded[0].hasAuthorization);
    EXPECT_TRUE(recorded[1].hasAuthorization);
}

// Opens two sessions for the same user, so that ending one can be seen to leave the other working.
TEST_P(LoginTest, DeleteEndsTheSessionAndOnlyThatOne) {
    const auto& c = GetParam();
    SimHarness h(optionsFor(c.version));
    ASSERT_TRUE(h.started);
    std::string sessions = std::string("/rest/") + c.api + "/login/sessions";
    std::string users = std::string("/rest/") + c.api + "/users";
    std::string leaving = h.login(c.api);
    std::string staying = h.login(c.api);

    // The token in the path is the credential: no Authorization needed.
    EXPECT_EQ(h.request("DELETE", sessions + "/" + leaving).status, 200);
    EXPECT_EQ(h.request("GET", users, {}, leaving).status, 401);
    // Asked with the live token, so the 404 is about the session looked up and not about the
    // caller's right to ask.
    EXPECT_EQ(h.request("GET", sessions + "/" + leaving, {}, staying).status, 404);
    EXPECT_EQ(h.request("GET", users, {}, staying).status, 200);

    // An ended or unknown session is refused as a lookup refuses it.
    EXPECT_EQ(h.request("DELETE", sessions + "/" + leaving).status, 404);
    EXPECT_EQ(h.request("DELETE", sessions + "/vms-unknown").status, 404);
    // Sent without a token, "current" has no caller to refer to and is a 404 like an unknown
    // session.
    EXPECT_EQ(h.request("DELETE", sessions + "/current").status, 404);

    // "current" is the caller's own session.
    EXPECT_EQ(h.request("DELETE", sessions + "/current", {}, staying).status, 200);
    EXPECT_EQ(h.request("GET", users, {}, staying).status, 401);
}

// 6.2.0 runs with both APIs, which shows that the extra "id" depends on the API version in the
// path and not on the server version.
INSTANTIATE_TEST_SUITE_P(Versions, LoginTest,
                         ::testing::Values(LoginCase{"5.1.5", "v2", false}, LoginCase{"6.0.3", "v2", false},
                                           LoginCase{"6.2.0", "v2", false}, LoginCase{"6.2.0", "v4", true}),
                         [](const auto& info) {
                             std::string name = std::string(info.param.version) + "_" + info.param.api;
                             // GoogleTest names may hold letters, digits and underscores, so
                             // "5.1.5_v2" becomes "5_1_5_v2".
                             for (auto& ch : name) ch = ch == '.' ? '_' : ch;
                             return name;
                         });

TEST(Session, RequestsWithoutALiveTokenGet401WithTheErrorBody) {
    SimHarness h(optionsFor("6.2.0"));
    ASSERT_TRUE(h.started);
    // One round without a token and one with a token of the right look that was never handed out;
    // both must get the same error body.
    for (const char* token : {"", "vms-0123-nosuchtoken"}) {
        auto reply = h.request("GET", "/rest/v4/events/rules", {}, token);
        EXPECT_EQ(reply.status, 401) << token;
        Json body = SimHarness::parse(reply);
        // The code is a string in the body, not a number.
        EXPECT_EQ(body.value("error", ""), "12");
        EXPECT_EQ(body.value("errorId", ""), "unauthorized");
        EXPECT_TRUE(body.contains("errorString"));
    }
}

TEST(Session, WrongPasswordIs401OnV2And422OnV4) {
    SimHarness h(optionsFor("6.2.0"));
    ASSERT_TRUE(h.started);
    auto v2 = h.request("POST", "/rest/v2/login/sessions", SimHarness::credentials("admin", "nope"));
    EXPECT_EQ(v2.status, 401);
    auto v4 = h.request("POST", "/rest/v4/login/sessions", SimHarness::credentials("admin", "nope"));
    // The same wrong password on the same server: the status depends on the API version in the
    // path.
    EXPECT_EQ(v4.status, 422);
    EXPECT_EQ(SimHarness::parse(v4).value("errorString", ""), "Wrong password");
    // Names compare with their case.
    auto upper = h.request("POST", "/rest/v2/login/sessions", SimHarness::credentials("ADMIN", h.sim.adminPassword()));
    EXPECT_EQ(upper.status, 401);
}

TEST(Session, TokensEndWithTheirLifetimeOrWhenExpiredByHand) {
    SimOptions options = optionsFor("6.2.0");
    options.sessionLifetime = 600s;
    SimHarness h(options);
    ASSERT_TRUE(h.started);

    std::string token = h.login("v4");
    // Moves the simulator's time forward, so no real waiting is needed. One second before the end
    // the session still works, with age 599 and 600 - 599 = 1 left.
    h.sim.advanceClock(599s);
    EXPECT_EQ(h.request("GET", "/rest/v4/users", {}, token).status, 200);
    auto lookup = SimHarness::parse(h.request("GET", "/rest/v4/login/sessions/current", {}, token));
    EXPECT_EQ(lookup.value("ageS", 0), 599);
    EXPECT_EQ(lookup.value("expiresInS", 0), 1);
    // Now exactly 600 seconds old: the moment of expiry itself already counts as over.
    h.sim.advanceClock(1s);
    EXPECT_EQ(h.request("GET", "/rest/v4/users", {}, token).status, 401);

    // A shorter lifetime asked for at login is granted; a longer one is cut to the limit.
    auto shortLogin =
        h.request("POST", "/rest/v4/login/sessions",
                  Json{{"username", "admin"}, {"password", h.sim.adminPassword()}, {"durationS", 60}}.dump());
    EXPECT_EQ(SimHarness::parse(shortLogin).value("expiresInS", 0), 60);
    auto longLogin =
        h.request("POST", "/rest/v4/login/sessions",
                  Json{{"username", "admin"}, {"password", h.sim.adminPassword()}, {"durationS", 9999}}.dump());
    EXPECT_EQ(SimHarness::parse(longLogin).value("expiresInS", 0), 600);

    std::string fresh = h.login("v4");
    EXPECT_EQ(h.request("GET", "/rest/v4/users", {}, fresh).status, 200);
    h.sim.expireAllTokens();
    EXPECT_EQ(h.request("GET", "/rest/v4/users", {}, fresh).status, 401);
    // Expiring by hand ends the sessions that exist at that moment; a login made afterwards works
    // as usual.
    EXPECT_EQ(h.request("GET", "/rest/v4/users", {}, h.login("v4")).status, 200);
}

TEST(Session, TheControlApiListsEveryTokenHandedOutEndedOnesToo) {
    SimOptions options = optionsFor("6.2.0");
    // Port 0 leaves the choice to the system, so the request below asks the simulator which port
    // it got.
    options.controlPort = 0;
    options.sessionLifetime = 600s;
    SimHarness h(options);
    ASSERT_TRUE(h.started);
    std::string ended = h.login("v4");
    // 601 and not 600, because purge erases a session only once its expiry lies strictly in the
    // past. At 600 it would be refused but still stored.
    h.sim.advanceClock(601s);
    std::string live = h.login("v2");
    ASSERT_EQ(h.request("GET", "/rest/v2/users", {}, live).status, 200);  // purges the ended session

    auto listed = test::httpRequest(h.sim.controlPort(), "GET", "/control/tokens");
    ASSERT_EQ(listed.status, 200);
    // Tokens are listed in the order they were issued, the purged one first, so swapping the two
    // logins would break this comparison.
    EXPECT_EQ(Json::parse(listed.body), Json::parse(R"([{"token":")" + ended + R"(","username":"admin"},{"token":")" +
                                                    live + R"(","username":"admin"}])"));
}

}  // namespace
}  // namespace vyrn::vms_sim::selftest
