#include "handlers/api_v1.hpp"

#include <gtest/gtest.h>

#include "handlers/form.hpp"
#include "handlers/peer_address.hpp"
#include "handlers/request_handler.hpp"
#include "support/fake_vms.hpp"
#include "unit/handlers/closed_services.hpp"

namespace vyrn::handlers {
namespace {

// What a request answers when nothing is carried out: no login for the page-facing keys, a
// foreign peer for the VMS-facing ones. None of these rows reaches a store or the VMS (the
// services' database is closed; the VMS client records what it would have sent).
TEST(ApiV1Get, ResponsesWithoutActing) {
    struct Case {
        const char* target;
        bool isAuthUser;
        const char* peer;
        int status;
        const char* location;
    };
    const Case cases[] = {
        {"/api/v1/?eventrules&enable&id=G", false, "127.0.0.1:5000", 302, "/profiles.html"},
        {"/api/v1/?eventrules&create&id=G", false, "127.0.0.1:5000", 302, "/profiles.html"},
        {"/api/v1/?eventrules&enable&id=", true, "127.0.0.1:5000", 302, "/profiles.html"},
        {"/api/v1/?timers&enable&id=T", false, "127.0.0.1:5000", 302, "/timers.html"},
        {"/api/v1/?schedule&enable&id=S", false, "127.0.0.1:5000", 302, "/schedule.html"},
        {"/api/v1/?schedule&enable&id=", true, "127.0.0.1:5000", 302, "/schedule.html"},
        {"/api/v1/?schedule&id=S", true, "127.0.0.1:5000", 302, "/schedule.html"},
        {"/api/v1/?thumbnail=cam", false, "127.0.0.1:5000", 401, ""},
        {"/api/v1/?callback", true, "192.0.2.7:5000", 403, ""},
        {"/api/v1/?callback", false, "127.0.0.1:5000", 200, ""},
        {"/api/v1/?timer&counter=abc&ruleId=G1_stop", true, "192.0.2.7:5000", 403, ""},
        {"/api/v1/", true, "127.0.0.1:5000", 200, ""},
        {"/api/v1/?name=%zz", true, "127.0.0.1:5000", 200, ""},
    };
    for (const auto& c : cases) {
        http::HttpRequest request;
        request.method = "GET";
        request.target = c.target;
        request.peerAddress = c.peer;
        http::HttpResponse response;
        testing::FakeVms vms;
        ClosedServices services;
        RequestContext ctx(services.services(), {});
        ctx.isAuthUser = c.isAuthUser;
        ctx.useVms(vms.client(services.database()));
        answerRoute(response, request, ctx);
        EXPECT_EQ(response.status, c.status) << c.target;
        EXPECT_EQ(response.header("Location"), c.location) << c.target;
        EXPECT_TRUE(response.body.empty()) << c.target;
        EXPECT_TRUE(vms.requests().empty()) << c.target;
    }
}

TEST(ApiV1Post, CallbackFromAForeignPeerIsRefused) {
    http::HttpRequest request;
    request.method = "POST";
    request.target = "/api/v1/?callback";
    request.body = R"({"module":"eventRules","name_action":"Night"})";
    request.peerAddress = "192.0.2.7:5000";
    http::HttpResponse response;
    testing::FakeVms vms;
    ClosedServices services;
    RequestContext ctx(services.services(), {});
    ctx.useVms(vms.client(services.database()));
    answerRoute(response, request, ctx);
    EXPECT_EQ(response.status, 403);
    EXPECT_TRUE(response.body.empty());
    EXPECT_TRUE(vms.requests().empty());
}

TEST(PeerAddress, OnlyLoopbackAddressesCount) {
    struct Case {
        const char* peer;
        bool loopback;
    };
    const Case cases[] = {
        {"127.0.0.1:5000", true},
        {"127.255.3.4:1", true},
        {"::1:5000", true},
        {"[::1]:5000", true},
        {"0:0:0:0:0:0:0:1:80", true},
        {"::ffff:127.0.0.1:5000", true},
        {"[::ffff:127.9.9.9]:5000", true},
        {"192.0.2.7:5000", false},
        {"128.0.0.1:5000", false},
        {"10.127.0.1:5000", false},
        {"::ffff:192.0.2.7:5000", false},
        {"::2:5000", false},
        {"::1", false},  // "::" with port 1
        {"127.0.0.1", false},
        {"127.0.0.1:", false},
        {"127.0.0.1:x", false},
        {"localhost:80", false},
        {"[::1:5000", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isLoopbackPeer(c.peer), c.loopback) << c.peer;
}

TEST(Query, KeysWithAndWithoutValuesFirstValueWins) {
    auto query = parseQuery("/profiles.html?edit&name=Night%20shift&name=second&error=a+b#frag");
    ASSERT_TRUE(query.ok());
    EXPECT_EQ(query->at("edit"), "");
    EXPECT_EQ(query->at("name"), "Night shift");
    EXPECT_EQ(query->at("error"), "a b");
    EXPECT_TRUE(parseQuery("/profiles.html")->empty());
    EXPECT_FALSE(parseQuery("/profiles.html?edit&name=%zz").ok());

    auto pairs = parseFormPairs("rule_enable=a&rule_enable=b&x");
    ASSERT_TRUE(pairs.ok());
    EXPECT_EQ(*pairs, (FormPairs{{"rule_enable", "a"}, {"rule_enable", "b"}, {"x", ""}}));
}

}  // namespace
}  // namespace vyrn::handlers
