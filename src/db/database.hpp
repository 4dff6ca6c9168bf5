// RAII wrappers over SQLite: a small pool of connections to one file, statements, transactions.
//
// Any thread may prepare statements at any time, and a caller may keep a result set open while
// it runs further statements: each open statement leases a connection of its own from the pool.
// A transaction holds one connection for its whole life, so other threads never see it half done.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "db/writer_turns.hpp"
#include "platform/error.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace vyrn::db {

using platform::Error;
using platform::Result;
using platform::Status;

class Database;

// One sqlite3 handle, closed when the object goes.
class Connection {
public:
    explicit Connection(sqlite3* handle);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* get() const { return handle_; }
    // Closes the handle now; an error when SQLite refuses (statements still open).
    Status close();
    // When the connection was made, as a count of the connections made before it.
    std::uint64_t serial() const { return serial_; }

private:
    sqlite3* handle_;
    std::uint64_t serial_;
};

// A connection taken from the pool (returned when the lease ends) or borrowed from a transaction.
class ConnectionLease {
public:
    ConnectionLease() = default;
    ConnectionLease(Database* pool, std::unique_ptr<Connection> owned) : pool_(pool), owned_(std::move(owned)) {}
    explicit ConnectionLease(Connection* borrowed) : borrowed_(borrowed) {}
    ConnectionLease(ConnectionLease&&) noexcept = default;
    ConnectionLease& operator=(ConnectionLease&& other) noexcept;
    ~ConnectionLease();

    sqlite3* get() const { return owned_ ? owned_->get() : borrowed_ ? borrowed_->get() : nullptr; }
    Connection* connection() const { return owned_ ? owned_.get() : borrowed_; }

private:
    void giveBack();
    Database* pool_ = nullptr;
    std::unique_ptr<Connection> owned_;
    Connection* borrowed_ = nullptr;
};

enum class Step { Row, Done, Error };

class Statement {
public:
    Statement(ConnectionLease lease, sqlite3_stmt* stmt) : lease_(std::move(lease)), stmt_(stmt) {}
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;
    Statement(const Statement&) = delete;
    ~Statement();

    // Parameters are numbered from 1.
    Statement& bind(int index, std::string_view text);
    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement& bindNull(int index);

    // Binds the arguments to parameters 1, 2, ...
    template <class... Args>
    Statement& bindAll(const Args&... args) {
        int index = 0;
        (bind(++index, args), ...);
        return *this;
    }

    Step step();
    // Steps until done; an error when a step fails.
    Status run();

    // Columns are numbered from 0.
    bool isNull(int column) const;
    std::string text(int column) const;      // NULL reads as empty text
    std::int64_t integer(int column) const;  // NULL reads as 0
    int columnCount() const;

    // The connection's last error text (for failed steps).
    std::string errorText() const;
    int changes() const;

private:
    ConnectionLease lease_;
    sqlite3_stmt* stmt_;
};

// Holds the database's turn among the program's writers (see Database::begin) until it commits
// or rolls back.
class Transaction {
public:
    Transaction(ConnectionLease lease, WriterTurn turn = {}) : lease_(std::move(lease)), turn_(std::move(turn)) {}
    Transaction(Transaction&&) noexcept = default;
    ~Transaction();

    Result<Statement> prepare(std::string_view sql);
    Status exec(std::string_view sql);
    Status commit();

private:
    ConnectionLease lease_;
    WriterTurn turn_;
    bool finished_ = false;
};

// Raised by a database's statements once it has been closed (Database::close), so a request still
// running at shutdown unwinds to the request handler (which answers 503) instead of using a
// database that is gone or ending the process, whatever the failure style of the store it is in.
class DatabaseClosed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Database {
public:
    // Opens (and creates when missing) the file; the first connection is checked right away.
    static Result<std::unique_ptr<Database>> open(const std::string& uri);
    ~Database();

    Result<Statement> prepare(std::string_view sql);
    // Runs statements without parameters.
    Status exec(std::string_view sql);
    // BEGIN IMMEDIATE: the transaction takes the write lock at once instead of failing later.
    // The program's transactions take their turns in the process first (up to kWriterTurnWait),
    // so that SQLite's lock, which a waiting connection polls with growing sleeps, is only ever
    // sought by one of them: under many writers at once, polling let a transaction lose every
    // round for the whole busy timeout and fail with "database is locked".
    Result<Transaction> begin();
    // Closes the idle connections; an error when one refuses to close. A statement already open
    // keeps its connection and finishes; prepare, exec and begin raise DatabaseClosed from then on.
    Status close();
    // Whether close() has been called: new statements are refused from then on.
    bool isClosed();
    // Closes the idle connections but the `keep` made first, and empties the page cache of those
    // kept. Each connection holds a few hundred small blocks of the heap (its schema, its
    // functions, its cached pages); those of a burst of concurrent statements lie among the
    // burst's freed memory and would keep its pages resident for as long as the pool kept them.
    // A full pool keeps its longest-standing connections for the same reason.
    void closeIdleConnections(std::size_t keep);
    // Connections waiting in the pool.
    std::size_t idleConnections();

    // Runs `work` while no connection of the pool is in use, so that it may replace the file:
    // waits until every leased connection has come back, closes the idle ones, and holds back new
    // leases until `work` is done (they wait, then open the file as it is then). A thread that
    // already holds a lease may take more, and the hold waits for it. The calling thread must hold
    // none; `work` uses connections of its own (connect()).
    Status exclusively(const std::function<Status()>& work);

    // A connection outside the pool, closed when it goes.
    Result<std::unique_ptr<Connection>> connect();

    // A consistent copy of the database into the file at `path` (SQLite's online backup, in one
    // read transaction, so writers go on meanwhile and the copy is never torn); as copyDatabase.
    Status copyTo(const std::string& path);

private:
    friend class ConnectionLease;
    explicit Database(std::string uri) : uri_(std::move(uri)) {}
    Result<ConnectionLease> lease();
    void giveBack(std::unique_ptr<Connection> connection);

    std::string uri_;
    WriterTurns writerTurns_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::unique_ptr<Connection>> idle_;
    std::size_t leased_ = 0;  // connections handed out and not yet back
    bool exclusive_ = false;  // exclusively() is waiting or working
    bool closed_ = false;
};

// Runs statements without parameters on a connection outside the pool.
Status execute(Connection& connection, std::string_view sql);

// Copies the database at `from` into the file at `path` with SQLite's online backup. The file
// must exist (an empty one, made by platform::createExclusively) and is not opened through a
// symbolic link.
Status copyDatabase(Connection& from, const std::string& path);

// Whether the database of the connection passes a quick integrity check and holds every table
// named; the reason when not.
Status checkDatabase(Connection& connection, const std::vector<std::string>& tables);

// checkDatabase on the file at `path`, opened read-write, neither created nor opened through a
// symbolic link.
Status checkDatabaseFile(const std::string& path, const std::vector<std::string>& tables);

// The "file:" URI of a path, with the characters that URIs reserve percent-encoded.
std::string sqliteFileUri(const std::string& path);

// How long a connection waits for another connection's lock before a statement fails with
// "database is locked".
inline constexpr std::chrono::milliseconds kBusyTimeout{5000};
// How long a transaction waits for its turn among the program's writers before it seeks SQLite's
// lock all the same (and waits kBusyTimeout there). No transaction spans a VMS request, so a turn
// lasts milliseconds; a thread that begins a second transaction while holding one waits this long
// and then fails on SQLite's lock, as it would without the turns.
inline constexpr std::chrono::milliseconds kWriterTurnWait{30000};
// Sets that wait for connections opened from now on; tests of the failure shorten it.
void setBusyTimeoutForTesting(std::chrono::milliseconds timeout);

}  // namespace vyrn::db
