// The names this computer goes by, as its operating system reports them.
#pragma once

#include <string>
#include <vector>

namespace vyrn::platform {

// The computer's own host names, as the system spells them: on POSIX systems the answer of
// gethostname; on Windows the DNS host name, the fully qualified DNS name and the NetBIOS name.
// Asked afresh at each call (a computer may be renamed while the program runs); a name the system
// cannot tell is left out, so the list may be empty.
std::vector<std::string> machineHostNames();

}  // namespace vyrn::platform
