// The VMS client against the simulator: login, re-login, status, faults, admin check, rules.
#include "nx/vms_client.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "db/rule_ids.hpp"
#include "db/settings.hpp"
#include "nx/local_server.hpp"
#include "nx/rule_api.hpp"
#include "nx/session.hpp"
#include "support/log_capture.hpp"
#include "unit/db/db_fixture.hpp"
#include "vms_sim/vms_simulator.hpp"

namespace vyrn::nx {
namespace {

using namespace std::chrono_literals;

// Every test runs once per VMS version, with a fresh database and its own simulator. The settings
// table carries the state: SetUp writes port and credentials there, refreshLocalServerInfo adds
// token, version and status, and vms() builds a client from whatever the table holds. A test
// therefore changes the client by changing a setting or the simulator, then judges it by the
// reply, the "nxstatus" setting and the simulator's list of requests.
class VmsClientTest : public db::DbFixture, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        DbFixture::SetUp();
        vms_sim::SimOptions options;
        options.version = GetParam();
        // The last test relies on this: it expects the modern delete to log statusCode=204.
        options.modernDeleteNoContent = true;
        sim_ = std::make_unique<vms_sim::VmsSimulator>(options);
        ASSERT_TRUE(sim_->start().ok());
        // Written only after start(), from the port the running simulator reports.
        db::createSetting(database(), "NxPort", std::to_string(sim_->port()));
        db::createSetting(database(), "Username", sim_->adminName());
        db::createSetting(database(), "Password", sim_->adminPassword());
        // The stall test's bounds rest on the 2000 ms here; change them together.
        setNxTimeouts({1000ms, 2000ms});
    }
    void TearDown() override {
        sim_.reset();
        // The time-outs are set by a free function and not held by the fixture, so without this
        // the short values would outlast the test.
        setNxTimeouts({});
        DbFixture::TearDown();
    }

    // Logs in and learns the version, as start-up does.
    void connect() {
        // The first request carries no usable token, so this costs a login too. Clearing the list
        // afterwards lets tests count from zero.
        refreshLocalServerInfo(vms());
        ASSERT_EQ(db::getSetting(database(), "NxVersion"), sim_->fullVersion());
        sim_->clearRequests();
    }

    std::vector<std::string> requestLines() {
        std::vector<std::string> lines;
        for (const auto& r : sim_->requests()) lines.push_back(r.method + " " + r.target);
        return lines;
    }

    // A client of the settings as they are now.
    VmsClient& vms() {
        // emplace destroys the client of the call before, so nothing may be kept in a client
        // between calls. In return, a setting changed by a test takes effect at the next vms().
        vms_.emplace(VmsClient::fromSettings(database()));
        return *vms_;
    }

    std::unique_ptr<vms_sim::VmsSimulator> sim_;
    std::optional<VmsClient> vms_;
};

TEST_P(VmsClientTest, FirstRequestLogsInAndStartUpStoresTheIdentity) {
    refreshLocalServerInfo(vms());
    std::string id = sim_->serverId();
    // The simulator's ID is wrapped in braces; starting at 1 and taking two characters fewer drops
    // the first and the last.
    EXPECT_EQ(db::getSetting(database(), "HardwareID"), id.substr(1, id.size() - 2)) << "stored without braces";
    EXPECT_EQ(db::getSetting(database(), "NxVersion"), sim_->fullVersion());
    EXPECT_EQ(db::getSetting(database(), "nxstatus"), "Connected");
    EXPECT_FALSE(db::getSetting(database(), "BearerToken").empty());
    // rfind with position 0 can match only at the start, so a result of 0 means "begins with".
    EXPECT_EQ(db::getSetting(database(), "BearerToken").rfind("vms-" + sim_->serverIdHex() + "-", 0), 0u);

    auto lines = requestLines();
    // Refused without a token, login, then the same request again. SetUp stores no version, and
    // the path expected is v2 whichever version the simulator plays.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "GET /rest/v2/servers/this/info?_with=id,version");
    EXPECT_EQ(lines[1], "POST /rest/v2/login/sessions");
    EXPECT_EQ(lines[2], "GET /rest/v2/servers/this/info?_with=id,version");
    // Position 0 is the opening brace, so 1 makes the password the first key.
    EXPECT_EQ(sim_->requests()[1].body.find("\"password\":"), 1u) << "password first, then username";
}

TEST_P(VmsClientTest, ExpiredTokenLogsInAgainOnce) {
    connect();
    // The setting still holds the old token, so the client finds out only by being refused:
    // request, login and repeat make three.
    sim_->expireAllTokens();
    auto reply = vms().nxAPIRequest(vms().getUsersApiEndpoint(), "GET", {});
    EXPECT_EQ(reply.status, 200);
    ASSERT_TRUE(reply.body);
    auto lines = requestLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].rfind("POST /rest/v", 0), 0u);
    EXPECT_EQ(db::getSetting(database(), "nxstatus"), "Connected");
}

TEST_P(VmsClientTest, UnauthorizedForeverEndsWithoutLooping) {
    connect();
    sim_->setUnauthorized(true);
    testing::LogCapture capture;
    auto reply = vms().nxAPIRequest(vms().getUsersApiEndpoint(), "GET", {});
    EXPECT_EQ(reply.status, 401);
    EXPECT_FALSE(reply.body);
    EXPECT_EQ(db::getSetting(database(), "nxstatus"), "Not Connected");
    // The login is refused as well, so there is no new token to repeat the request with. With a
    // working login the count would be three.
    EXPECT_EQ(sim_->requests().size(), 2u) << "the request and one login";
    EXPECT_TRUE(capture.contains("Failed to refresh token."));
    EXPECT_FALSE(capture.contains(sim_->adminPassword()));
}

TEST_P(VmsClientTest, RefusedAgainAfterALoginIsRepeatedOnlyOnce) {
    connect();
    // Sessions that end the moment they are made: the login works, the request is refused.
    sim_->expireAllTokens();
    // The new simulator has its own port, hence the new NxPort below; the user name and password
    // settings stay as SetUp wrote them.
    sim_.reset();
    vms_sim::SimOptions options;
    options.version = GetParam();
    options.sessionLifetime = 0s;
    sim_ = std::make_unique<vms_sim::VmsSimulator>(options);
    ASSERT_TRUE(sim_->start().ok());
    db::createSetting(database(), "NxPort", std::to_string(sim_->port()));
    db::createSetting(database(), "BearerToken", "");

    auto reply = vms().nxAPIRequest("rest/v2/users", "GET", {});
    EXPECT_EQ(reply.status, 401);
    EXPECT_EQ(db::getSetting(database(), "nxstatus"), "Not Connected");
    EXPECT_EQ(sim_->requests().size(), 3u) << "request, login, the one repeat";
}

TEST_P(VmsClientTest, EmptyCredentialsMeanNoLoginAttempt) {
    db::createSetting(database(), "Password", "");
    auto reply = vms().nxAPIRequest("rest/v2/users", "GET", {});
    EXPECT_EQ(reply.status, 401);
    // The request itself still goes out and gets its 401; only the login is left out.
    EXPECT_EQ(sim_->requests().size(), 1u);
    EXPECT_EQ(db::getSetting(database(), "nxstatus"), "Not Connected");
}

TEST_P(VmsClientTest, DownGivesNoAnswerAndLeavesTheStatus) {
    connect();
    sim_->setDown(true);
    auto reply = vms().nxAPIRequest(vms().getUsersApiEndpoint(), "GET", {});
    // Status 0 stands for no HTTP answer at all. Unlike a 401 or a 500, it leaves "nxstatus" as
    // connect() set it.
    EXPECT_EQ(reply.status, 0);
    EXPECT_FALSE(reply.body);
    EXPECT_EQ(db::getSetting(database(), "nxstatus"), "Connected");
}

TEST_P(VmsClientTest, StalledVmsCostsOneTimeOut) {
    connect();
    sim_->setStall(true);
    auto started = std::chrono::steady_clock::now();
    auto reply = vms().nxAPIRequest(vms().getUsersApiEndpoint(), "GET", {});
    auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(reply.status, 0);
    // One time-out is 2 s, and 100 ms are allowed for timer slack. A second attempt would bring
    // the total to 4 s and fail the upper bound.
    EXPECT_GE(took, 1900ms);
    EXPECT_LT(took, 4s);
    EXPECT_EQ(db::getSetting(database(), "nxstatus"), "Connected");
    sim_->setStall(false);
}

TEST_P(VmsClientTest, GarbageAnswersGiveEmptyResults) {
    connect();
    sim_->setGarbage(true);
    testing::LogCapture capture;
    EXPECT_FALSE(vms().rules().list().ok()) << "a rule list that does not decode is a failed read";
    EXPECT_TRUE(capture.contains("Failed to unmarshal API response"));
    EXPECT_TRUE(getLocalServer(vms()).ID.empty());
    // The same name passes in AdminCheckAndSessionLookup, so an answer that can't be decoded
    // counts as "not an admin".
    EXPECT_FALSE(isNxAdmin(vms(), sim_->adminName()));
    EXPECT_TRUE(getSessionDetails(vms(), db::getSetting(database(), "BearerToken")).Username.empty());
}

TEST_P(VmsClientTest, ServerErrorsAreReportedWithTheirStatus) {
    connect();
    sim_->setStatus500(true);
    testing::LogCapture capture;
    auto reply = vms().nxAPIRequest(vms().getUsersApiEndpoint(), "GET", {});
    EXPECT_EQ(reply.status, 500);
    EXPECT_TRUE(capture.contains(
        "level=ERROR msg=\"Unexpected status code\" statusCode=500 statusText=\"Internal Server Error\" method=GET"));
    EXPECT_EQ(db::getSetting(database(), "nxstatus"), "Not Connected");
}

TEST_P(VmsClientTest, AdminCheckAndSessionLookup) {
    connect();
    sim_->addUser("operator", "op-Pass-1", false);
    EXPECT_TRUE(isNxAdmin(vms(), sim_->adminName()));
    EXPECT_FALSE(isNxAdmin(vms(), "operator"));
    EXPECT_FALSE(isNxAdmin(vms(), "ADMIN"));
    EXPECT_FALSE(isNxAdmin(vms(), ""));

    // Returns the token itself, or an empty string when the login fails.
    std::string token = vms().refreshBearerToken("operator", "op-Pass-1");
    ASSERT_FALSE(token.empty());
    EXPECT_TRUE(vms().refreshBearerToken("operator", "wrong").empty());
    Session session = getSessionDetails(vms(), token);
    EXPECT_EQ(session.Username, "operator");
    EXPECT_EQ(session.Token, token);
    EXPECT_GT(session.ExpiresInS, 0);
    EXPECT_TRUE(getSessionDetails(vms(), "vms-unknown-token").Username.empty());
}

TEST_P(VmsClientTest, RulesAreReadSwitchedAndDeleted) {
    connect();
    // Told by the version here, not by the client: the client is to choose the same form itself.
    const bool legacy = std::string(GetParam()) < "6.1";
    // The flag above compares text: "5.1.5" sorts before "6.1", while "6.1.1" begins with "6.1"
    // and is longer, so it sorts after. This holds while major versions have one digit.
    EXPECT_EQ(vms().rules().name(), legacy ? "Legacy" : "Modern");
    EventRulesJson legacyRule;
    legacyRule.ID = "{0a0a0a0a-0000-4000-8000-000000000001}";
    legacyRule.Comment = "Door alarm";
    legacyRule.EventType = "userDefinedEvent";
    legacyRule.ActionType = "showPopupAction";
    legacyRule.EventCondition = R"({"caption":"door","metadata":{}})";
    ModernEventRule modernRule;
    modernRule.ID = "0a0a0a0a-0000-4000-8000-000000000001";
    modernRule.Comment = "Door alarm";
    modernRule.Enabled = true;
    modernRule.Event.Type = "generic";
    modernRule.Event.Caption.Value = "door";
    modernRule.Action.Type = "desktopNotification";
    // Both forms are offered as callables and the client picks one; sent.body shows which.
    auto sent = vms().rules().create({[&] { return legacyRule; }, [&] { return modernRule; }}, RulePath::Direct);
    ASSERT_TRUE(sent.reply.body);
    EXPECT_EQ(sent.body, legacy ? encodeJson(legacyRule) : encodeJson(modernRule));
    const std::string created = legacy ? legacyRule.ID : modernRule.ID;

    // Reads the list from the VMS anew at each call, so it sees what was stored. Normalizing both
    // IDs makes braces irrelevant. A failed read also gives nullopt, but fails the test first.
    auto find = [&]() -> std::optional<UnifiedEventRule> {
        auto rules = vms().rules().list();
        EXPECT_TRUE(rules.ok());
        if (!rules) return std::nullopt;
        for (const auto& listed : *rules) {
            if (records::normalizeRuleID(listed.rule.ID) == records::normalizeRuleID(created)) return listed.rule;
        }
        return std::nullopt;
    };
    auto rule = find();
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->Comment, "Door alarm");
    EXPECT_EQ(rule->EventCaption, "door");
    EXPECT_TRUE(rule->Enabled);

    sim_->clearRequests();
    vms().rules().setEnabled(created, false);
    auto requests = sim_->requests();
    ASSERT_EQ(requests.size(), 1u) << "the proxy path comes from the stored server ID";
    EXPECT_EQ(requests[0].target.rfind("/proxy/https-insecure/" + sim_->serverId() + "/", 0), 0u);
    // The legacy form turns the flag round and repeats the ID: setEnabled(created, false) sends
    // "disabled":true. The modern body holds the flag alone.
    if (legacy)
        EXPECT_EQ(requests[0].body, "{\"disabled\":true,\"id\":\"" + created + "\"}");
    else
        EXPECT_EQ(requests[0].body, "{\"enabled\":false}");
    rule = find();
    ASSERT_TRUE(rule);
    EXPECT_FALSE(rule->Enabled);
    EXPECT_EQ(rule->Comment, "Door alarm") << "a state change keeps the rest of the rule";

    testing::LogCapture capture;
    EXPECT_TRUE(vms().rules().remove(created).ok());
    EXPECT_FALSE(find());
    if (!legacy) {
        // The simulator answers the modern delete with 204: success here, though the wrapper
        // reports the status as unexpected.
        EXPECT_TRUE(capture.contains("Successfully deleted event rule via modern API"));
        EXPECT_TRUE(capture.contains("statusCode=204"));
    }
    EXPECT_FALSE(vms().rules().remove("0b0b0b0b-0000-4000-8000-00000000ffff").ok()) << "an unknown rule is an error";
}

// 5.1.5 covers the legacy rules, the other three the modern ones.
INSTANTIATE_TEST_SUITE_P(Versions, VmsClientTest, ::testing::Values("5.1.5", "6.1.1", "6.1.2", "6.2.0"),
                         [](const auto& info) {
                             std::string name = info.param;
                             // GoogleTest allows no dots in test names: "5.1.5" becomes "v5_1_5".
                             std::replace(name.begin(), name.end(), '.', '_');
                             return "v" + name;
                         });

}  // namespace
}  // namespace vyrn::nx
