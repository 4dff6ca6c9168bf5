// The page model every template receives.
#pragma once

#include <string>

#include "db/system_status.hpp"

namespace vyrn::handlers {

// Fields of the pages that exist so far; list fields join with their pages.
struct HtmlOut {
    std::string Content;  // the page mode; the login page puts the VMS base URL here
    std::string Nav;      // no page fills it
    db::systemStatus Status;
    bool IsAuthUser = false;
    std::string Filter;
    std::string Build;
    std::string Request;
    std::string ErrorMessage;
    std::string SuccessMessage;
};

}  // namespace vyrn::handlers
