// The operations of the Windows service control manager that installing, removing, starting and
// stopping the service need, behind an interface so that those steps run against a fake in tests.
// Every handle is an object that releases it when it goes; every error is the system's text.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.hpp"
#include "service/service_states.hpp"

namespace vyrn::service {

// What a new registration names. The rest is fixed: a service in a process of its own, started
// at system boot, start errors ignored, run as LocalSystem, no dependencies, no description.
struct ServiceRegistration {
    std::string name;
    std::string displayName;
    std::string commandLine;  // the program, in double quotes when it holds a space or tab; UTF-8
};

// What the service manager does when the service's process ends without having reported stopped.
struct RecoveryActions {
    // Restart delays after the 1st, 2nd, ... failure; the last applies to every later failure.
    std::vector<std::chrono::seconds> restartDelays;
    // The failure count goes back to zero after this long without a failure.
    std::chrono::seconds resetPeriod{0};
    // Also when the service reports stopped with an error exit code, not only when its process
    // ends without reporting stopped.
    bool onErrorExit = false;

    bool operator==(const RecoveryActions&) const = default;
};

// One service, opened or created with full access.
class ScmService {
public:
    virtual ~ScmService() = default;  // releases the handle

    virtual platform::Result<ServiceState> queryState() = 0;
    // Sends the stop control; the state the service manager gives right after it.
    virtual platform::Result<ServiceState> stop() = 0;
    // Asks for a start, no arguments, without waiting for it.
    virtual platform::Status start() = 0;
    // The registered command line as it was given at creation, quotes included.
    virtual platform::Result<std::string> commandLine() = 0;
    // Marks the service for deletion; it goes once every handle to it has been released, and
    // until then no service of that name can be created.
    virtual platform::Status remove() = 0;
    virtual platform::Status setRecoveryActions(const RecoveryActions& actions) = 0;
};

// A connection to the local service manager with full access (administrators only).
class ScmConnection {
public:
    virtual ~ScmConnection() = default;  // releases the handle

    // An error when no service of that name is registered, among other reasons.
    virtual platform::Result<std::unique_ptr<ScmService>> openService(std::string_view name) = 0;
    virtual platform::Result<std::unique_ptr<ScmService>> createService(const ServiceRegistration& registration) = 0;
};

class ScmApi {
public:
    virtual ~ScmApi() = default;

    virtual platform::Result<std::unique_ptr<ScmConnection>> connect() = 0;
    // True when the process's token is a member of the built-in Administrators group.
    virtual platform::Result<bool> isAdministrator() = 0;
};

// The service control manager of Windows (advapi32); built on Windows only.
std::unique_ptr<ScmApi> windowsScmApi();

}  // namespace vyrn::service
