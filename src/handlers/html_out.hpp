// The page model every template receives.
#pragma once

#include <string>
#include <vector>

#include "db/rule_groups.hpp"
#include "db/system_status.hpp"

namespace vyrn::handlers {

// Fields of the pages that exist so far. TODO(pages): the list fields of the timer, schedule,
// status and device pages.
struct HtmlOut {
    std::string Content;  // the page mode; the login page puts the VMS base URL here
    std::string Nav;      // no page fills it
    db::systemStatus Status;
    std::vector<db::Profile> Profiles;  // rule-group pages
    bool IsAuthUser = false;
    std::string Filter;
    std::string Build;
    std::string Request;
    std::string ErrorMessage;
    std::string SuccessMessage;
};

}  // namespace vyrn::handlers
