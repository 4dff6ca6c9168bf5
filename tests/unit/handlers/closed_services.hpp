// What a handler test serves from when its cases must reach no store: a database in a directory of
// the test's own, closed before any request, so a store statement a handler ran would raise
// db::DatabaseClosed and fail the test; an automation, confirmed logins and page templates of its
// own.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "automation/automation.hpp"
#include "db/database.hpp"
#include "handlers/confirmed_tokens.hpp"
#include "handlers/services.hpp"
#include "handlers/template_registry.hpp"
#include "support/temp_dir.hpp"

namespace vyrn::handlers {

class ClosedServices {
public:
    ClosedServices() {
        auto opened = db::Database::open(db::sqliteFileUri((dir_.path() / "closed.db").string()));
        EXPECT_TRUE(opened);
        if (opened) database_ = std::move(*opened);
        if (database_) {
            EXPECT_TRUE(database_->close().ok());
            automation_.emplace(*database_);
        }
    }

    db::Database& database() { return *database_; }
    Services services() { return {*database_, *automation_, confirmedTokens, templates}; }

    ConfirmedTokens confirmedTokens;
    TemplateRegistry templates;

private:
    testing::TempDir dir_;
    std::unique_ptr<db::Database> database_;
    std::optional<automation::Automation> automation_;  // its engines never started
};

}  // namespace vyrn::handlers
