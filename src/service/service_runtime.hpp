// The program's life as the service: what the server tells the platform's service manager while
// it runs, and the frame that runs the server as the service.
#pragma once

#include <functional>
#include <string_view>

namespace vyrn::service {

// The server's reports to the service manager; each is a no-op where the manager asks for none.
class ServiceNotifier {
public:
    virtual ~ServiceNotifier() = default;
    // The server answers on its port; `status` says where, for people reading the manager's view.
    virtual void ready(std::string_view status) = 0;
    // The ordered shutdown has begun.
    virtual void stopping() = 0;
    // A line for the manager's view of the service.
    virtual void status(std::string_view text) = 0;
};

// A notifier that tells nobody anything: the server in the foreground.
class SilentNotifier final : public ServiceNotifier {
public:
    void ready(std::string_view) override {}
    void stopping() override {}
    void status(std::string_view) override {}
};

// Runs `runServer` as the service `name`, handing it the platform's notifier, and returns once it
// has returned. A stop that takes longer than 30 seconds once it has begun ends the process with
// status 0 all the same, as the service manager would otherwise kill it. `requestStop` begins the
// server's shutdown where the stop arrives as a request to the process (Windows); where it
// arrives as a signal the server watches (systemd's SIGTERM), it is not called.
void runService(std::string_view name, const std::function<void(ServiceNotifier&)>& runServer,
                const std::function<void()>& requestStop);

}  // namespace vyrn::service
