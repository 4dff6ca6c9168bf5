// The text that -h/--help prints on standard error.
#pragma once

#include <string>

namespace vyrn {

// isAdmin: without administrator rights a note says so. serviceExists: the service-control
// options are listed only for a registered service.
std::string helpText(bool isAdmin, bool serviceExists);

}  // namespace vyrn
