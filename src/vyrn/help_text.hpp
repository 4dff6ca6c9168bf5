// The text that -h/--help prints on standard error.
#pragma once

#include <string>
#include <string_view>

namespace vyrn {

// How the command line's texts name the platform's services and who may manage them, and where
// an install goes by default.
struct ServiceWords {
    std::string_view kind;           // "Windows service"
    std::string_view administrator;  // "an administrator"
    std::string_view installDirectory;
};

inline constexpr ServiceWords kWindowsServiceWords{"Windows service", "an administrator", "C:\\Program Files\\Vyrn"};

// The words of the platform the program was built for.
ServiceWords platformServiceWords();

// isAdmin: without administrator rights a note says so. serviceExists: the service-control
// options are listed only for a registered service.
std::string helpText(bool isAdmin, bool serviceExists, const ServiceWords& words = platformServiceWords());

}  // namespace vyrn
