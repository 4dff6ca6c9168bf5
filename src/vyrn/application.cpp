#include "vyrn/application.hpp"

#include "handlers/request_handler.hpp"

namespace vyrn {

Application::Application(db::Database& database, const platform::Clock& clock)
    : database_(database), automation_(database, clock) {}

handlers::Services Application::services() { return {database_, automation_, confirmedTokens_, templates_}; }

http::HttpHandler Application::requestHandler() {
    return [services = services()](http::HttpResponse& response, const http::HttpRequest& request) {
        handlers::requestHandler(response, request, services);
    };
}

}  // namespace vyrn
