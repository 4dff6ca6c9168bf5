// What a page handler works from besides the request itself, and the handlers' one signature.
#pragma once

#include <optional>

#include "db/db_handle.hpp"
#include "db/system_status.hpp"
#include "http/http.hpp"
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
        if (!vms_) vms_.emplace(nx::VmsClient::fromSettings(db::handle()));
        return *vms_;
    }
    // Tests hand in a client of their own.
    void useVms(nx::VmsClient client) { vms_.emplace(std::move(client)); }

    // As for a request coming in now: this snapshot, nobody logged in yet, no client made.
    void startAfresh(db::systemStatus snapshot) {
        status = std::move(snapshot);
        isAuthUser = false;
        vms_.reset();
    }

private:
    std::optional<nx::VmsClient> vms_;
};

// Every route's handler: what the request asks, answered into the response.
using Handler = void (*)(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);

}  // namespace vyrn::handlers
