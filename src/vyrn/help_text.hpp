// The text that -h/--help prints on standard error, written from the option table.
#pragma once

#include <string>

#include "vyrn/option_table.hpp"

namespace vyrn {

// isAdmin: without administrator rights a note says so. serviceExists: the service-control
// options are listed only for a registered service.
std::string helpText(bool isAdmin, bool serviceExists, const ServiceWords& words = platformServiceWords());

}  // namespace vyrn
