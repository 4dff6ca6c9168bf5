/*
 * Wraps preparing, running, beginning and committing so that a database error goes to
 * fatalStoreError with its text, and callers receive a usable statement or transaction without
 * checking a result themselves.
 */
#include "db/statements.hpp"

namespace vyrn::db {

Statement prepareOrDie(std::string_view sql, Transaction* tx) {
    auto statement = tx ? tx->prepare(sql) : handle().prepare(sql);
    if (!statement) fatalStoreError(statement.error().text());
    return std::move(*statement);
}

void runOrDie(Statement& statement) {
    if (auto status = statement.run(); !status.ok()) fatalStoreError(status.error().text());
}

void commitOrDie(Transaction& tx) {
    if (auto status = tx.commit(); !status.ok()) fatalStoreError(status.error().text());
}

Transaction beginOrDie() {
    auto tx = handle().begin();
    if (!tx) fatalStoreError(tx.error().text());
    return std::move(*tx);
}

}  // namespace vyrn::db
