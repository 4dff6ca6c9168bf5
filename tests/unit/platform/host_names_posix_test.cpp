#include <gtest/gtest.h>
#include <sys/utsname.h>

#include "platform/host_names.hpp"

namespace vyrn::platform {
namespace {

// gethostname answers the node name the kernel reports; it is asked again at every call.
TEST(MachineHostNames, IsTheNodeName) {
    utsname system{};
    ASSERT_EQ(::uname(&system), 0);
    ASSERT_NE(system.nodename[0], '\0') << "this machine has no host name to compare with";
    EXPECT_EQ(machineHostNames(), std::vector<std::string>{system.nodename});
}

}  // namespace
}  // namespace vyrn::platform
