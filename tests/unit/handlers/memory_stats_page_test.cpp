/*
 * Calls memoryStatsHandler directly, with no server, and checks its JSON answer to a GET and its
 * refusal of other methods. The budget is set before the first request, because the handler
 * reports the limit and percentage then in force. A second request into the same response shows
 * that reading changes neither figure.
 */
#include "handlers/memory_stats_page.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace vyrn::handlers {
namespace {

TEST(MemoryStats, JsonHasEveryMemberInOrderWithItsType) {
    platform::setMemoryBudget();
    http::HttpRequest request;
    request.method = "GET";
    request.path = request.target = "/memory-stats";
    http::HttpResponse response;
    memoryStatsHandler(response, request);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.header("Content-Type"), "application/json");
    // Must be fatal: back() on an empty string is undefined.
    ASSERT_FALSE(response.body.empty());
    EXPECT_EQ(response.body.back(), '\n');

    // Plain nlohmann::json sorts its keys by name, so the order check needs ordered_json, which
    // keeps them as written.
    auto json = nlohmann::ordered_json::parse(response.body);
    const std::vector<std::string> order = {
        "alloc",        "totalAlloc", "sys",         "lookups",      "mallocs",       "frees",       "heapAlloc",
        "heapSys",      "heapIdle",   "heapInuse",   "heapReleased", "heapObjects",   "stackInuse",  "stackSys",
        "mSpanInuse",   "mSpanSys",   "mCacheInuse", "mCacheSys",    "buckHashSys",   "gcSys",       "otherSys",
        "nextGC",       "lastGC",     "numGC",       "numForcedGC",  "gcCPUFraction", "enableGC",    "debugGC",
        "pauseTotalNs", "pauseNs",    "pauseEnd",    "numCPU",       "numGoroutine",  "memoryLimit", "gcPercent"};
    std::vector<std::string> keys;
    for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, order);

    for (const auto& key : order) {
        // A missing key is inserted here as null, which then fails its type check below.
        const auto& value = json[key];
        if (key == "enableGC" || key == "debugGC")
            EXPECT_TRUE(value.is_boolean()) << key;
        else if (key == "pauseNs" || key == "pauseEnd")
            EXPECT_EQ(value.size(), 256u) << key;
        else
            EXPECT_TRUE(value.is_number()) << key;
    }
    // 50 * 1024 * 1024 bytes, that is 50 MiB.
    EXPECT_EQ(json["memoryLimit"], 52428800);
    EXPECT_EQ(json["gcPercent"], 50);
    EXPECT_GE(json["numGoroutine"].get<std::int64_t>(), 1);
    EXPECT_GE(json["numCPU"].get<std::int64_t>(), 1);
    EXPECT_GT(json["sys"].get<std::uint64_t>(), 0u);
    EXPECT_GT(json["heapInuse"].get<std::uint64_t>(), 0u);

    // Reading the figures leaves the budget as it was.
    memoryStatsHandler(response, request);
    // The body must have been replaced, not appended to: two documents in a row would not parse.
    auto again = nlohmann::json::parse(response.body);
    EXPECT_EQ(again["memoryLimit"], 52428800);
    EXPECT_EQ(again["gcPercent"], 50);
}

TEST(MemoryStats, OnlyGetIsAllowed) {
    for (const char* method : {"POST", "PUT", "HEAD"}) {
        http::HttpRequest request;
        request.method = method;
        http::HttpResponse response;
        memoryStatsHandler(response, request);
        EXPECT_EQ(response.status, 405) << method;
        EXPECT_EQ(response.body, "Method not allowed\n");
    }
}

}  // namespace
}  // namespace vyrn::handlers
