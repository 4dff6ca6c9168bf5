#include "handlers/request_handler.hpp"

#include "platform/log.hpp"
#include "vyrn/memory_stats.hpp"

namespace vyrn::handlers {

void requestHandler(platform::HttpResponse& response, const platform::HttpRequest& request) {
    if (request.path == "/memory-stats") {
        memoryStatsHandler(response, request);
        return;
    }
    if (request.method == "GET") {
        getHandler(response, request);
    } else if (request.method == "POST") {
        postHandler(response, request);
    } else if (request.method == "PUT" || request.method == "DELETE") {
        response.status = 501;
    } else {
        response.status = 405;
    }
    platform::logDebug("Request received", {{"uri", request.target}});
}

// The page routes join these routers as the pages arrive; until then nothing is found.
void getHandler(platform::HttpResponse& response, const platform::HttpRequest&) { response.status = 404; }

void postHandler(platform::HttpResponse& response, const platform::HttpRequest&) { response.status = 404; }

}  // namespace vyrn::handlers
