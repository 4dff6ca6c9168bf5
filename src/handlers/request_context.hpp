// What a page handler works from besides the request itself.
#pragma once

#include <optional>

#include "db/system_status.hpp"
#include "nx/vms_client.hpp"

namespace vyrn::handlers {

class RequestContext {
public:
    explicit RequestContext(db::systemStatus status) : status(std::move(status)) {}

    db::systemStatus status;  // the settings snapshot taken when the request came in
    bool isAuthUser = false;  // a VMS administrator is logged in

    // This request's VMS client, made from the stored settings on first use (a static file or a
    // remembered login needs none).
    nx::VmsClient& vms() {
        if (!vms_) vms_.emplace(nx::VmsClient::fromSettings());
        return *vms_;
    }
    // Tests hand in a client of their own.
    void useVms(nx::VmsClient client) { vms_.emplace(std::move(client)); }

private:
    std::optional<nx::VmsClient> vms_;
};

}  // namespace vyrn::handlers
