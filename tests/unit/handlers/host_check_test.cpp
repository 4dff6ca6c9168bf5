#include "handlers/host_check.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "handlers/request_handler.hpp"

namespace vyrn::handlers {
namespace {

http::HttpRequest request(std::vector<http::HttpHeader> headers, std::string target = "/api/v1/?callback") {
    http::HttpRequest r;
    r.method = "POST";
    r.target = std::move(target);
    r.headers = std::move(headers);
    return r;
}

const KnownHostNames kNames{{"Vyrn-Box", "vyrn-box.corp.example"}, "nvr-01, Vyrn.Example.  alias_1"};

TEST(HostCheck, TheHostMustNameThisProgram) {
    using enum HostVerdict;
    struct Case {
        std::vector<http::HttpHeader> headers;
        std::string target;
        HostVerdict verdict;
    };
    const std::string kCallback = "/api/v1/?callback";
    const std::vector<Case> cases = {
        // localhost and IP literals, with and without a port, in any case, one final dot ignored.
        {{{"Host", "localhost"}}, kCallback, Accepted},
        {{{"Host", "localhost:8080"}}, kCallback, Accepted},
        {{{"Host", "LocalHost:8080"}}, kCallback, Accepted},
        {{{"Host", "localhost.:8080"}}, kCallback, Accepted},
        {{{"host", "localhost:8080"}}, kCallback, Accepted},  // header names have no case
        {{{"Host", "127.0.0.1"}}, kCallback, Accepted},
        {{{"Host", "127.0.0.1:8080"}}, kCallback, Accepted},
        {{{"Host", "127.0.0.1.:8080"}}, kCallback, Accepted},
        {{{"Host", "192.0.2.7:8080"}}, kCallback, Accepted},  // an address of another interface (debug)
        {{{"Host", "[::1]:8080"}}, kCallback, Accepted},
        {{{"Host", "[::1]"}}, kCallback, Accepted},
        {{{"Host", "[2001:DB8::7]:8080"}}, kCallback, Accepted},
        {{{"Host", "[::ffff:127.0.0.1]:8080"}}, kCallback, Accepted},
        {{{"Host", "localhost:"}}, kCallback, Accepted},  // an empty port is allowed by the grammar
        // The computer's own names and AllowedHosts, compared without case and final dot.
        {{{"Host", "vyrn-box:8080"}}, kCallback, Accepted},
        {{{"Host", "VYRN-BOX.CORP.EXAMPLE."}}, kCallback, Accepted},
        {{{"Host", "nvr-01"}}, kCallback, Accepted},
        {{{"Host", "vyrn.example:8080"}}, kCallback, Accepted},
        {{{"Host", "Alias_1"}}, kCallback, Accepted},
        // Any other name: a page whose name was re-pointed here.
        {{{"Host", "rebind.example:8080"}}, kCallback, UnknownName},
        {{{"Host", "REBIND.EXAMPLE."}}, kCallback, UnknownName},
        {{{"Host", "sub.localhost:8080"}}, kCallback, UnknownName},
        {{{"Host", "localhost.rebind.example"}}, kCallback, UnknownName},
        {{{"Host", "127.0.0.1.nip.io:8080"}}, kCallback, UnknownName},
        {{{"Host", "vyrn-box.rebind.example"}}, kCallback, UnknownName},
        {{{"Host", "nvr-01.rebind.example"}}, kCallback, UnknownName},
        {{{"Host", "localhost.."}}, kCallback, UnknownName},
        {{{"Host", "127.1"}}, kCallback, UnknownName},  // not an address in the form HTTP knows
        {{{"Host", "%6cocalhost"}}, kCallback, UnknownName},
        // No Host, an empty one, two of them.
        {{}, kCallback, Missing},
        {{{"Host", ""}}, kCallback, Missing},
        {{{"Host", "127.0.0.1:8080"}, {"Host", "127.0.0.1:8080"}}, kCallback, Repeated},
        {{{"Host", "127.0.0.1:8080"}, {"HOST", "rebind.example:8080"}}, kCallback, Repeated},
        // Not a host with a port.
        {{{"Host", "127.0.0.1:8080@rebind.example"}}, kCallback, Malformed},
        {{{"Host", "user@localhost"}}, kCallback, Malformed},
        {{{"Host", "localhost:80a"}}, kCallback, Malformed},
        {{{"Host", "::1:8080"}}, kCallback, Malformed},
        {{{"Host", "[::1"}}, kCallback, Malformed},
        {{{"Host", "[v1.x]"}}, kCallback, Malformed},
        {{{"Host", ":8080"}}, kCallback, Malformed},
        {{{"Host", "local host"}}, kCallback, Malformed},
        {{{"Host", "localhost/x"}}, kCallback, Malformed},
        {{{"Host", "http://localhost"}}, kCallback, Malformed},
        // The absolute form: its authority must be the Host's, and is then judged by itself.
        {{{"Host", "127.0.0.1:8080"}}, "http://127.0.0.1:8080/api/v1/?callback", Accepted},
        {{{"Host", "LOCALHOST"}}, "http://localhost:80/api/v1/?callback", Accepted},
        {{{"Host", "localhost:80"}}, "HTTP://LocalHost/api/v1/?callback", Accepted},
        {{{"Host", "127.0.0.1:8080"}}, "http://rebind.example:8080/api/v1/?callback", TargetDiffers},
        {{{"Host", "rebind.example:8080"}}, "http://127.0.0.1:8080/api/v1/?callback", TargetDiffers},
        {{{"Host", "127.0.0.1:8080"}}, "http://127.0.0.1:9090/api/v1/?callback", TargetDiffers},
        {{{"Host", "127.0.0.1:8080"}}, "http://127.0.0.1/api/v1/?callback", TargetDiffers},
        {{{"Host", "rebind.example:8080"}}, "http://rebind.example:8080/api/v1/?callback", UnknownName},
        {{{"Host", "127.0.0.1:8080"}}, "http://user@127.0.0.1:8080/api/v1/?callback", Malformed},
        {{{"Host", "127.0.0.1:8080"}}, "api/v1/?callback", Malformed},
        {{{"Host", "127.0.0.1:8080"}}, "mailto:x@127.0.0.1", Malformed},
        {{{"Host", "127.0.0.1:8080"}}, "*", Accepted},
    };
    for (const auto& c : cases) {
        std::string described = c.target + " with";
        for (const auto& h : c.headers) described += " " + h.name + ": " + h.value + ";";
        EXPECT_EQ(verdictName(checkRequestHost(request(c.headers, c.target), kNames)), verdictName(c.verdict))
            << described;
    }
}

TEST(HostCheck, WithoutKnownNamesOnlyLocalhostAndAddressesPass) {
    const KnownHostNames none{};
    EXPECT_EQ(checkRequestHost(request({{"Host", "localhost:8080"}}), none), HostVerdict::Accepted);
    EXPECT_EQ(checkRequestHost(request({{"Host", "10.1.2.3"}}), none), HostVerdict::Accepted);
    EXPECT_EQ(checkRequestHost(request({{"Host", "vyrn-box"}}), none), HostVerdict::UnknownName);
    // The names come from the list given, not from anything remembered.
    EXPECT_EQ(checkRequestHost(request({{"Host", "vyrn-box"}}), kNames), HostVerdict::Accepted);
    EXPECT_EQ(checkRequestHost(request({{"Host", "vyrn-box"}}), none), HostVerdict::UnknownName);
}

// The memory figures are answered on the server's I/O thread only when the Host alone decides; a
// name that the setting must decide reads the database, which may wait (a restore holds it).
TEST(HostCheck, OnlyTheMemoryFiguresWithAHostDecidedWithoutTheDatabaseAreAnsweredAtOnce) {
    struct Case {
        std::string path;
        std::vector<http::HttpHeader> headers;
        bool atOnce;
    };
    const Case cases[] = {
        {"/memory-stats", {{"Host", "127.0.0.1:8080"}}, true},
        {"/memory-stats", {{"Host", "LOCALHOST"}}, true},
        {"/memory-stats", {{"Host", "[::1]:8080"}}, true},
        {"/memory-stats", {}, true},                                  // refused for its form
        {"/memory-stats", {{"Host", "a:1"}, {"Host", "b:1"}}, true},  // refused for its form
        {"/memory-stats", {{"Host", "vyrn.example:8080"}}, false},    // the setting decides
        {"/memory-stats", {{"Host", "rebind.example"}}, false},       // the setting decides
        {"/index.html", {{"Host", "127.0.0.1:8080"}}, false},         // needs the database
        {"/css/vyrn.css", {{"Host", "127.0.0.1:8080"}}, false},       // needs the database
    };
    for (const auto& c : cases) {
        http::HttpRequest r = request(c.headers, c.path);
        r.method = "GET";
        r.path = c.path;
        EXPECT_EQ(answersAtOnce(r), c.atOnce) << c.path << " " << (c.headers.empty() ? "" : c.headers[0].value);
    }
}

TEST(AllowedHosts, SplitByCommasAndSpacesInLowerCaseWithoutTheFinalDot) {
    EXPECT_EQ(splitAllowedHosts(""), std::vector<std::string>{});
    EXPECT_EQ(splitAllowedHosts(" , ,\t"), std::vector<std::string>{});
    EXPECT_EQ(splitAllowedHosts("NVR-01,vyrn.example.\n  alias_1 ,, x"),
              (std::vector<std::string>{"nvr-01", "vyrn.example", "alias_1", "x"}));
    EXPECT_EQ(joinedAllowedHosts(" NVR-01,vyrn.example.   alias_1 "), "nvr-01, vyrn.example, alias_1");
    EXPECT_EQ(joinedAllowedHosts(" , "), "");
}

TEST(AllowedHosts, OnlyHostNamesAreValid) {
    const std::string longLabel(64, 'a');
    const std::string longName = std::string(63, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') + "." +
                                 std::string(62, 'd');  // 254 bytes
    struct Case {
        std::string text;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"", true},
        {"nvr-01", true},
        {"vyrn.example.com, nvr-01 alias_1", true},
        {"vyrn.example.com.", true},
        {"Vyrn.Example", true},
        {std::string(63, 'a'), true},
        {longName.substr(1), true},  // 253 bytes
        {longLabel, false},
        {longName, false},
        {"vyrn.example.com:8080", false},
        {"http://vyrn.example.com", false},
        {"vyrn.example.com/", false},
        {"*.example.com", false},
        {"[::1]", false},
        {"a..b", false},
        {".", false},
        {"nvr-01;rebind.example", false},
        {"n\xc3\xa4me", false},
        {"nvr-01, bad:1", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isValidAllowedHosts(c.text), c.valid) << c.text;
}

}  // namespace
}  // namespace vyrn::handlers
