// What the request handler serves from besides each request, for the program's life: the
// database, the automation (its write lock, engines and recent actions), the confirmed logins and
// the page templates. The application object owns them
// (vyrn/application.hpp) and hands the request handler these references; each request's
// RequestContext passes them on to its handler. A test makes its own.
#pragma once

#include "db/database.hpp"

namespace vyrn::automation {
class Automation;
}

namespace vyrn::handlers {

class ConfirmedTokens;
class TemplateRegistry;

struct Services {
    db::Database& database;
    automation::Automation& automation;
    ConfirmedTokens& confirmedTokens;
    TemplateRegistry& templates;
};

}  // namespace vyrn::handlers
