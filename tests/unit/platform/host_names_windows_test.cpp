#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "platform/host_names.hpp"
#include "platform/text.hpp"

namespace vyrn::platform {
namespace {

// The NetBIOS name is the one COMPUTERNAME holds; the DNS names come beside it, none twice.
TEST(MachineHostNames, HoldTheComputerNameOnceEach) {
    const char* computer = std::getenv("COMPUTERNAME");
    ASSERT_NE(computer, nullptr);
    auto names = machineHostNames();
    EXPECT_TRUE(std::any_of(names.begin(), names.end(), [&](const std::string& n) {
        return equalsIgnoreCase(n, computer);
    })) << computer;
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_FALSE(names[i].empty());
        EXPECT_EQ(std::count(names.begin(), names.end(), names[i]), 1) << names[i];
    }
}

}  // namespace
}  // namespace vyrn::platform
