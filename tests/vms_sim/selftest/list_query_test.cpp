// List parameters beside `_with`: `_orderBy` with several keys and dot paths, `_pretty`, and
// underscore keys that are never filters.
#include <gtest/gtest.h>

#include "sim_harness.hpp"
#include "vms_sim/query.hpp"

namespace vyrn::vms_sim::selftest {
namespace {

// One query string and the order it must produce from the shared list.
struct OrderCase {
    const char* query;
    std::vector<int> order;  // the "n" of each object left, in order
};

// Text is compared by case, so "Axis" sorts before "Bosch" and "Bosch" before "axis". With vendor
// then name, 6 and 3 have no vendor and come first, 6 ahead because it has no name either. Then
// come 4 (Axis, a), 2 and 5 (both Axis, b, kept in list order), 7 and 1.
TEST(Query, OrderByIsStableOverSeveralKeysWithMissingFieldsFirst) {
    const Json list = Json::parse(R"([
        {"n":1, "vendor":"axis", "name":"b", "osInfo":{"variantVersion":"22.04"}},
        {"n":2, "vendor":"Axis", "name":"b", "osInfo":{"variantVersion":"10.0.19045"}},
        {"n":3, "name":"a"},
        {"n":4, "vendor":"Axis", "name":"a"},
        {"n":5, "vendor":"Axis", "name":"b"},
        {"n":6},
        {"n":7, "vendor":"Bosch", "name":"a"}
    ])");
    // Repeated keys and a comma list mean the same. The vendor=Axis filter also respects case and
    // drops object 1. In the last row an empty _orderBy leaves the list order alone, and _format
    // and _pretty filter nothing out.
    const std::vector<OrderCase> table = {
        {"_orderBy=vendor&_orderBy=name", {6, 3, 4, 2, 5, 7, 1}},       {"_orderBy=vendor,name", {6, 3, 4, 2, 5, 7, 1}},
        {"_orderBy=name&_orderBy=vendor", {6, 3, 4, 7, 2, 5, 1}},       {"_orderBy=name", {6, 3, 4, 7, 1, 2, 5}},
        {"_orderBy=osInfo.variantVersion", {3, 4, 5, 6, 7, 2, 1}},      {"_orderBy=name&vendor=Axis", {4, 2, 5}},
        {"_format=JSON&_pretty=true&_orderBy=", {1, 2, 3, 4, 5, 6, 7}},
    };
    for (const auto& c : table) {
        // `_with` leaves only "n", so the order cannot come from the fields shown.
        Json shaped = shapeByQuery(list, parseQuery(std::string(c.query) + "&_with=n"));
        std::vector<int> order;
        for (const auto& item : shaped) order.push_back(item.value("n", 0));
        EXPECT_EQ(order, c.order) << c.query;
    }
}

TEST(Query, PrettyAnswerIsTheSameJsonIndented) {
    SimOptions options = optionsFor("6.2.0");
    options.seedDemo = true;
    SimHarness h(options);
    ASSERT_TRUE(h.started);
    std::string token = h.login();
    auto plain = h.request("GET", "/rest/v4/servers?_format=JSON", {}, token);
    auto pretty = h.request("GET", "/rest/v4/servers?_pretty=true&_format=JSON", {}, token);
    ASSERT_EQ(plain.status, 200);
    ASSERT_EQ(pretty.status, 200);
    EXPECT_EQ(plain.body.find('\n'), std::string::npos);
    // Four spaces for each level: the array element sits at 4, and its first key, "id", at 8.
    EXPECT_NE(pretty.body.find("\n    {\n        \"id\": "), std::string::npos) << pretty.body.substr(0, 200);
    EXPECT_EQ(SimHarness::parse(pretty), SimHarness::parse(plain));
    // Ties the answer to the simulator's own server list, as two equal but wrong bodies would pass
    // the comparison above.
    EXPECT_EQ(SimHarness::parse(plain).size(), h.sim.servers().size());
}

}  // namespace
}  // namespace vyrn::vms_sim::selftest
