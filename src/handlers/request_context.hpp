// What a page handler works from besides the request itself, and the handlers' one signature.
#pragma once

#include <optional>

#include "db/system_status.hpp"
#include "handlers/services.hpp"
#include "http/http.hpp"
#include "nx/vms_client.hpp"

namespace vyrn::handlers {

class RequestContext {
public:
    RequestContext(const Services& services, db::systemStatus status)
        : status(std::move(status)), services_(services) {}

    db::systemStatus status;  // the settings snapshot taken when the request came in
    bool isAuthUser = false;  // a VMS administrator is logged in

    // The application's parts a handler may use.
    db::Database& database() const { return services_.database; }
    automation::Automation& automation() const { return services_.automation; }
    ConfirmedTokens& confirmedTokens() const { return services_.confirmedTokens; }
    TemplateRegistry& templates() const { return services_.templates; }

    // This request's VMS client, made from the stored settings on first use (a static file or a
    // remembered login needs none).
    nx::VmsClient& vms() {
        if (!vms_) vms_.emplace(nx::VmsClient::fromSettings(services_.database));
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
    Services services_;
    std::optional<nx::VmsClient> vms_;
};

// Every route's handler: what the request asks, answered into the response.
using Handler = void (*)(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);

}  // namespace vyrn::handlers
