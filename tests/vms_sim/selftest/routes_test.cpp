// Which paths each version serves, server identity, the admin filter and the proxy prefix.
#include <gtest/gtest.h>

#include "platform/text.hpp"
#include "sim_harness.hpp"
#include "vms_sim/query.hpp"
#include "vms_sim/router.hpp"

namespace vyrn::vms_sim::selftest {
namespace {

// One request, sent with a valid token and an empty body, and the status it must get.
struct GateCase {
    const char* method;
    const char* path;
    int expected;
};

struct VersionGates {
    const char* version;
    std::vector<GateCase> cases;
};

TEST(Routes, EachVersionServesItsOwnApiGeneration) {
    const std::vector<VersionGates> table = {
        {"5.1.5",
         {{"GET", "/ec2/getEventRules", 200},
          {"GET", "/rest/v2/users", 200},
          {"GET", "/rest/v2/servers/this/info", 200},
          {"GET", "/rest/v4/events/rules", 404},
          {"GET", "/rest/v4/users", 404},
          {"GET", "/rest/v2/devices", 200},
          {"GET", "/rest/v2/servers", 200},
          {"GET", "/rest/v4/devices", 404},
          {"GET", "/rest/v4/servers", 404},
          {"POST", "/rest/v4/login/sessions", 404},
          {"DELETE", "/rest/v4/login/sessions/vms-x", 404},
          {"POST", "/rest/v4/events/generic", 404},
          {"GET", "/rest/v9/nothing", 404}}},
        {"6.0.3", {{"GET", "/ec2/getEventRules", 200}, {"GET", "/rest/v4/events/rules", 404}}},
        {"6.1.1",
         {{"GET", "/ec2/getEventRules", 200},
          {"POST", "/ec2/removeEventRule", 422},
          {"GET", "/rest/v4/events/rules", 200},
          {"GET", "/rest/v4/users", 200},
          {"GET", "/rest/v2/users", 200}}},
        {"6.1.2", {{"GET", "/ec2/getEventRules", 404}, {"GET", "/rest/v4/events/rules", 200}}},
        {"6.2.0",
         {{"GET", "/ec2/getEventRules", 404},
          {"POST", "/ec2/saveEventRule", 404},
          {"GET", "/rest/v4/events/rules", 200},
          {"DELETE", "/rest/v4/events/rules", 405},
          {"GET", "/rest/v4/servers/this/info", 200},
          {"GET", "/rest/v4/servers", 200},
          {"GET", "/rest/v4/devices", 200},
          {"POST", "/rest/v4/devices", 405},
          {"GET", "/api/createEvent?caption=x", 200}}},
    };
    for (const auto& gates : table) {
        SimHarness h(optionsFor(gates.version));
        ASSERT_TRUE(h.started);
        std::string token = h.login();
        for (const auto& c : gates.cases) {
            auto reply = h.request(c.method, c.path, {}, token);
            EXPECT_EQ(reply.status, c.expected)
                << gates.version << " " << c.method << " " << c.path << ": " << reply.body;
        }
    }
}

TEST(Routes, ServerInfoGivesTheBracedIdAndFullVersion) {
    SimHarness h(optionsFor("6.2.0"));
    ASSERT_TRUE(h.started);
    auto reply = h.request("GET", "/rest/v2/servers/this/info?_with=id,version", {}, h.login());
    ASSERT_EQ(reply.status, 200);
    Json info = SimHarness::parse(reply);
    // _with asks for two fields, so comparing the whole object also proves that nothing else was
    // returned. The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(info, (Json{{"id", h.sim.serverId()}, {"version", h.sim.fullVersion()}}));
    EXPECT_EQ(h.sim.serverId().front(), '{');
    EXPECT_EQ(h.sim.fullVersion().rfind("6.2.0.", 0), 0u);
}

// The user names that the filtered list must return, in order. An empty list means the filter
// matches nobody.
struct AdminFilterCase {
    const char* version;
    const char* api;
    std::vector<std::string> names;
};

// The same filter is sent to both generations. On 5.1.5 it finds the built-in admin and the added
// boss. On 6.x it still answers 200 but with an empty list, even though both users are
// administrators there too.
TEST(Routes, AdminFilterMatchesFlagStringsOn5xAndNobodyOn6x) {
    const std::vector<AdminFilterCase> table = {
        {"5.1.5", "v2", {"admin", "boss"}},
        {"6.0.3", "v2", {}},
        {"6.2.0", "v2", {}},
        {"6.2.0", "v4", {}},
    };
    for (const auto& c : table) {
        SimHarness h(optionsFor(c.version));
        ASSERT_TRUE(h.started);
        h.sim.addUser("boss", "pw-boss", true);
        h.sim.addUser("clerk", "pw-clerk", false);
        std::string token = h.login();
        auto reply =
            h.request("GET",
                      std::string("/rest/") + c.api +
                          "/users?permissions=GlobalAdminPermission&_with=id,name,permissions,isHttpDigestEnabled",
                      {}, token);
        ASSERT_EQ(reply.status, 200) << reply.body;
        std::vector<std::string> names;
        // For the 6.x rows the list is empty and this body does not run, so the field checks take
        // effect on 5.1.5.
        for (const auto& user : SimHarness::parse(reply)) {
            names.push_back(user.value("name", ""));
            EXPECT_FALSE(user.contains("groupIds")) << "_with keeps only the listed fields";
            EXPECT_TRUE(user.contains("id"));
        }
        EXPECT_EQ(names, c.names) << c.version << " " << c.api;

        // Every user is listed without the filter; how admins show depends on the generation.
        auto all = SimHarness::parse(h.request("GET", std::string("/rest/") + c.api + "/users", {}, token));
        // Two users are added above, and two exist from the start, admin among them.
        ASSERT_EQ(all.size(), 4u);
        for (const auto& user : all) {
            bool admin = user["name"] == "admin" || user["name"] == "boss";
            // This compares text: "5.1.5" sorts before "6", while "6.0.3" begins with "6" and is
            // longer, so it sorts after.
            if (std::string(c.version) < "6") {
                // The fallback is the wrong answer on purpose, so a missing isAdmin field fails
                // the check instead of passing by chance.
                EXPECT_EQ(user.value("isAdmin", !admin), admin);
                std::string flags = user.value("permissions", "");
                EXPECT_EQ(flags.find("GlobalAdminPermission") != std::string::npos, admin) << flags;
            } else {
                // On 6.x an administrator is recognised by the group listed first, and the isAdmin
                // flag is gone.
                EXPECT_EQ(user["groupIds"][0] == std::string(kAdministratorsGroupId), admin) << user.dump();
                EXPECT_FALSE(user.contains("isAdmin"));
            }
        }
    }
}

TEST(Routes, ProxyPrefixForThisServerIsServedAsTheInnerRequest) {
    SimHarness h(optionsFor("6.2.0"));
    ASSERT_TRUE(h.started);
    std::string token = h.login();
    std::string bare = h.sim.serverId().substr(1, 36);
    std::string upper = platform::asciiUppered(bare);
    const std::vector<std::string> prefixes = {
        "/proxy/https-insecure/" + h.sim.serverId() + "/",
        "/proxy/https-insecure/" + bare + "/",
        "/proxy/https-insecure/%7B" + upper + "%7D/",
    };
    auto direct = h.request("GET", "/rest/v4/events/rules", {}, token);
    ASSERT_EQ(direct.status, 200);
    for (const auto& prefix : prefixes) {
        auto created = h.request(
            "POST", prefix + "rest/v4/events/rules",
            R"({"event":{"type":"generic"},"action":{"type":"desktopNotification"},"comment":"via proxy"})", token);
        EXPECT_EQ(created.status, 200) << prefix << ": " << created.body;
        std::string id = SimHarness::parse(created).value("id", "");
        auto patched = h.request("PATCH", prefix + "rest/v4/events/rules/" + id, R"({"enabled":false})", token);
        EXPECT_EQ(patched.status, 200) << prefix;
        EXPECT_EQ(SimHarness::parse(patched).value("enabled", true), false);
    }
    EXPECT_EQ(h.sim.rules().size(), prefixes.size());
    EXPECT_EQ(h.sim.requests().back().target.rfind("/proxy/https-insecure/%7B", 0), 0u) << "recorded as received";

    auto other = h.request("GET", "/proxy/https-insecure/{00000000-1111-2222-3333-444444444444}/rest/v4/events/rules",
                           {}, token);
    EXPECT_EQ(other.status, 404);
    // Without a token the inner request is refused like a direct one.
    EXPECT_EQ(h.request("GET", prefixes[0] + "rest/v4/events/rules").status, 401);
}

TEST(Query, WithKeepsDottedFieldsAndDropsObjectsWithNone) {
    Json list = Json::array(
        {Json{{"name", "a"}, {"credentials", {{"user", "u"}, {"password", "p"}}}, {"x", 1}}, Json{{"other", true}}});
    // The second object has neither of the listed fields, so it disappears instead of staying as
    // an empty object. In the first, credentials keeps user and loses password.
    auto shaped = shapeByQuery(list, parseQuery("_with=name,credentials.user&_pretty=true"));
    EXPECT_EQ(shaped, Json::parse(R"([{"name":"a","credentials":{"user":"u"}}])"));
    // Percent escapes are decoded, "+" becomes a space, and a key without "=" gets an empty value.
    EXPECT_EQ(parseQuery("a=%7Bx%7D&b=c+d&flag"), (QueryParams{{"a", "{x}"}, {"b", "c d"}, {"flag", ""}}));
    // {ABC} matches abc, and the path that remains has no leading slash.
    EXPECT_EQ(resolveProxy("proxy/https/{ABC}/x/y", "abc").path, "x/y");
    // The id matches here, so it is the rtsp scheme that makes the result OtherServer.
    EXPECT_EQ(resolveProxy("proxy/rtsp/abc/x", "abc").kind, ProxyTarget::Kind::OtherServer);
}

}  // namespace
}  // namespace vyrn::vms_sim::selftest
