#include "db/statements.hpp"

#include "platform/fatal.hpp"

namespace vyrn::db {

void fatalStoreError(Database& db, std::string_view text) {
    if (db.isClosed()) throw DatabaseClosed(std::string(text));
    platform::fatal(text);
}

void dbExec(Database& db, std::string_view sql) {
    if (auto error = db.exec(sql); !error.ok()) fatalStoreError(db, error.error().text());
}

Statement prepareOrDie(Database& db, std::string_view sql, Transaction* tx) {
    auto statement = tx ? tx->prepare(sql) : db.prepare(sql);
    if (!statement) fatalStoreError(db, statement.error().text());
    return std::move(*statement);
}

void runOrDie(Database& db, Statement& statement) {
    if (auto status = statement.run(); !status.ok()) fatalStoreError(db, status.error().text());
}

void commitOrDie(Database& db, Transaction& tx) {
    if (auto status = tx.commit(); !status.ok()) fatalStoreError(db, status.error().text());
}

Transaction beginOrDie(Database& db) {
    auto tx = db.begin();
    if (!tx) fatalStoreError(db, tx.error().text());
    return std::move(*tx);
}

}  // namespace vyrn::db
