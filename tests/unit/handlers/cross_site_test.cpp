#include "handlers/cross_site.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vyrn::handlers {
namespace {

http::HttpRequest request(std::string method, std::string target, std::vector<http::HttpHeader> headers = {}) {
    http::HttpRequest r;
    r.method = std::move(method);
    r.target = std::move(target);
    r.path = r.target.substr(0, r.target.find('?'));
    r.headers = std::move(headers);
    return r;
}

TEST(CrossSite, WhatChangesState) {
    struct Case {
        const char* method;
        const char* target;
        bool changes;
    };
    const Case cases[] = {
        {"POST", "/profiles.html", true},
        {"POST", "/api/v1/?callback", true},
        {"POST", "/nowhere", true},
        {"DELETE", "/profiles.html", true},
        {"GET", "/api/v1/?eventrules&enable&id=Night", true},
        {"GET", "/api/v1/?eventrules&create&id=Night", true},
        {"GET", "/api/v1/?timers&enable&id=T", true},
        {"GET", "/api/v1/?timer=T", true},
        {"GET", "/api/v1/?schedule&id=S", true},
        {"GET", "/api/v1/?schedule&enable&id=S1", true},
        {"GET", "/profiles.html?profile_name=Night&delete=Delete", true},
        {"GET", "/timers.html?delete&id=Night", true},
        {"GET", "/timers.html?delete&id=renewal", true},
        {"GET", "/schedule.html?delete&id=S1", true},
        {"GET", "/schedule.html?delete&id=%zz", true},
        {"GET", "/api/v1/?thumbnail&id=cam", false},
        {"GET", "/api/v1/", false},
        {"GET", "/api/v1/?%zz", false},
        {"GET", "/profiles.html", false},
        {"GET", "/profiles.html?edit&name=deleted_rules", false},
        {"GET", "/timers.html", false},
        {"GET", "/timers.html?edit&name=delete_me", false},
        {"GET", "/timer-status.html", false},
        {"GET", "/schedule.html", false},
        {"GET", "/schedule.html?new", false},
        {"GET", "/schedule.html?edit&name=delete_me", false},
        {"GET", "/schedule-status.html", false},
        {"GET", "/login.html", false},
        {"GET", "/login.html?login", false},
        {"GET", "/login.html?logout", true},
        {"GET", "/css/vyrn.css", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isStateChangingRequest(request(c.method, c.target)), c.changes) << c.target;
}

TEST(CrossSite, WhoCountsAsAnotherSite) {
    struct Case {
        std::vector<http::HttpHeader> headers;
        bool crossSite;
    };
    const std::vector<Case> cases = {
        {{}, false},  // the VMS's HTTP action, curl
        {{{"Host", "127.0.0.1:8080"}}, false},
        {{{"Host", "127.0.0.1:8080"}, {"Sec-Fetch-Site", "same-origin"}, {"Origin", "http://127.0.0.1:8080"}}, false},
        {{{"Host", "127.0.0.1:8080"}, {"Sec-Fetch-Site", "none"}}, false},
        {{{"Host", "LocalHost:8080"}, {"Origin", "HTTP://localhost:8080"}}, false},
        {{{"Host", "vms.example"}, {"Origin", "http://vms.example:80"}}, false},
        {{{"Host", "[::1]:8080"}, {"Origin", "http://[::1]:8080"}}, false},
        {{{"Host", "127.0.0.1:8080"}, {"Sec-Fetch-Site", "cross-site"}}, true},
        {{{"Host", "127.0.0.1:8080"}, {"Sec-Fetch-Site", "same-site"}}, true},
        {{{"Host", "127.0.0.1:8080"}, {"Origin", "http://127.0.0.1:9999"}}, true},
        {{{"Host", "127.0.0.1:8080"}, {"Origin", "http://localhost:8080"}}, true},
        {{{"Host", "127.0.0.1:8080"}, {"Origin", "https://127.0.0.1:8080"}}, true},
        {{{"Host", "127.0.0.1:8080"}, {"Origin", "null"}}, true},
        {{{"Host", "127.0.0.1:8080"}, {"Origin", "http://127.0.0.1:8080@evil.example"}}, true},
        {{{"Origin", "http://127.0.0.1:8080"}}, true},  // no address to compare with
    };
    for (const auto& c : cases) {
        std::string described;
        for (const auto& h : c.headers) described += h.name + ": " + h.value + "; ";
        EXPECT_EQ(isCrossSiteRequest(request("POST", "/profiles.html", c.headers)), c.crossSite) << described;
    }
}

}  // namespace
}  // namespace vyrn::handlers
