/*
 * Refuses to install, remove, start or stop a service with one shared error and finds no service
 * under any name, while the administrator check still gives a real answer.
 */
#include <unistd.h>

#include "service/service_unsupported.hpp"

namespace vyrn::service {

namespace {
platform::Error unsupported() { return platform::Error("services are not supported on this platform"); }
}  // namespace

platform::Status UnsupportedServiceManager::installService(std::string_view, std::string_view, std::string_view,
                                                           std::string_view) {
    return unsupported();
}

platform::Status UnsupportedServiceManager::uninstallService(std::string_view, bool) { return unsupported(); }

platform::Status UnsupportedServiceManager::startService(std::string_view) { return unsupported(); }

platform::Status UnsupportedServiceManager::stopService(std::string_view) { return unsupported(); }

bool UnsupportedServiceManager::serviceExists(std::string_view) { return false; }

// The effective user counts, not the real one, so a program started through sudo passes.
bool UnsupportedServiceManager::isAdmin() { return ::geteuid() == 0; }

}  // namespace vyrn::service
