// The application object: what the program keeps for its life (the database, the automation with
// its engines, the confirmed logins and the page templates). runServer builds it once the database
// is open and serves the request handler from it; a test builds its own.
#pragma once

#include "automation/automation.hpp"
#include "db/database.hpp"
#include "handlers/confirmed_tokens.hpp"
#include "handlers/services.hpp"
#include "handlers/template_registry.hpp"
#include "http/http.hpp"

namespace vyrn {

class Application {
public:
    // The engines take their time from `clock`.
    explicit Application(db::Database& database, const platform::Clock& clock = platform::systemClock());
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    db::Database& database() { return database_; }
    automation::Automation& automation() { return automation_; }

    // What the request handler reaches of the application.
    handlers::Services services();
    // The request handler serving from services(), as the HTTP server calls it.
    http::HttpHandler requestHandler();

private:
    db::Database& database_;
    automation::Automation automation_;
    handlers::ConfirmedTokens confirmedTokens_;
    handlers::TemplateRegistry templates_;
};

}  // namespace vyrn
