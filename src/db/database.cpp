#include "db/database.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <iterator>

#include "platform/paths.hpp"

namespace vyrn::db {

namespace {

// Writers wait for each other instead of failing.
std::atomic<int> busyTimeoutMs{static_cast<int>(kBusyTimeout.count())};
constexpr std::size_t kMaxIdleConnections = 4;

bool madeEarlier(const std::unique_ptr<Connection>& a, const std::unique_ptr<Connection>& b) {
    return a->serial() < b->serial();
}

// Connections of the pool this thread holds, of any database: such a thread is let through a
// hold (Database::exclusively), which waits for its leases to come back.
thread_local int leasesHeldByThisThread = 0;

// SQLite starts each connection's page cache with one allocation of 20 pages (some 85 KiB, made
// and written when the connection first reads). The database here is a few pages, and the pool
// opens a connection for every statement open at once (up to one per request under way), so each
// page is allocated when it is first needed instead: 33 KiB a connection rather than 111 KiB. Nor
// does a connection get a lookaside buffer of its own (48 KiB where SQLite is built with its
// defaults, as for Windows; Debian builds it without). Set before SQLite starts (the first
// open), where it takes effect; later it changes nothing.
void configureSqlite() {
    static const bool configured = sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0) == SQLITE_OK &&
                                   sqlite3_config(SQLITE_CONFIG_LOOKASIDE, 0, 0) == SQLITE_OK;
    (void)configured;
}

// Every connection of the program is opened here.
int openSqlite(const std::string& name, sqlite3** handle, int flags) {
    configureSqlite();
    return sqlite3_open_v2(name.c_str(), handle, flags, nullptr);
}

Error sqliteError(sqlite3* handle, int code) {
    if (handle != nullptr) return Error(sqlite3_errmsg(handle));
    return Error(sqlite3_errstr(code));
}

// The file named in its directory's real path. SQLITE_OPEN_NOFOLLOW refuses a symbolic link
// anywhere in the name, not only the file itself: through a var/ that is a link (the Debian
// package's /opt/vyrn/var -> /var/opt/vyrn) every backup and restore would be refused. Named
// so, only a link in the file's own place is.
std::string inRealDirectory(const std::string& path) {
    const std::filesystem::path file = platform::pathFromUtf8(path);
    std::error_code error;
    auto dir = std::filesystem::canonical(file.has_parent_path() ? file.parent_path() : ".", error);
    // A directory that cannot be resolved: the open names the failure.
    if (error) return path;
    return platform::pathUtf8(dir / file.filename());
}

}  // namespace

// In a file: URI an unescaped ? would start the query parameters and # the fragment, and % would
// be read as an escape, so /tmp/a#1?.db becomes file:/tmp/a%231%3f.db.
std::string sqliteFileUri(const std::string& path) {
    std::string uri = "file:";
    for (char c : path) {
        switch (c) {
            case '?': uri += "%3f"; break;
            case '#': uri += "%23"; break;
            case '%': uri += "%25"; break;
            default: uri += c;
        }
    }
    return uri;
}

void setBusyTimeoutForTesting(std::chrono::milliseconds timeout) { busyTimeoutMs = static_cast<int>(timeout.count()); }

// --- Connection -------------------------------------------------------------------------------

Connection::Connection(sqlite3* handle) : handle_(handle) {
    static std::atomic<std::uint64_t> made{0};
    serial_ = made.fetch_add(1, std::memory_order_relaxed);
}

Connection::~Connection() {
    // sqlite3_close_v2 accepts a handle with unfinished statements and frees it once the last of
    // them is finalized, so a handle that close() could not close still ends here.
    if (handle_ != nullptr) sqlite3_close_v2(handle_);
}

Status Connection::close() {
    if (handle_ == nullptr) return {};
    int rc = sqlite3_close(handle_);
    // handle_ stays set after a refusal, so the message can be read from it and the destructor
    // closes it later.
    if (rc != SQLITE_OK) return Error(sqlite3_errmsg(handle_));
    handle_ = nullptr;
    return {};
}

// --- ConnectionLease --------------------------------------------------------------------------

ConnectionLease& ConnectionLease::operator=(ConnectionLease&& other) noexcept {
    if (this != &other) {
        giveBack();
        pool_ = other.pool_;
        owned_ = std::move(other.owned_);
        borrowed_ = other.borrowed_;
        other.pool_ = nullptr;
        other.borrowed_ = nullptr;
    }
    return *this;
}

ConnectionLease::~ConnectionLease() { giveBack(); }

void ConnectionLease::giveBack() {
    // Acts on owned connections alone: a borrowed one belongs to whoever lent it. The move empties
    // owned_, so a second call does nothing.
    if (owned_ && pool_ != nullptr) pool_->giveBack(std::move(owned_));
    owned_.reset();
}

// --- Statement --------------------------------------------------------------------------------

Statement::Statement(Statement&& other) noexcept : lease_(std::move(other.lease_)), stmt_(other.stmt_) {
    other.stmt_ = nullptr;
}

Statement::~Statement() {
    // The statement goes before its connection returns to the pool.
    if (stmt_ != nullptr) sqlite3_finalize(stmt_);
}

Statement& Statement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer may go before the
    // statement is stepped.
    sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
    sqlite3_bind_int64(stmt_, index, value);
    return *this;
}

Statement& Statement::bindNull(int index) {
    sqlite3_bind_null(stmt_, index);
    return *this;
}

Step Statement::step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return Step::Row;
    if (rc == SQLITE_DONE) return Step::Done;
    return Step::Error;
}

Status Statement::run() {
    for (;;) {
        switch (step()) {
            case Step::Row: continue;
            case Step::Done: return {};
            case Step::Error: return Error(errorText());
        }
    }
}

bool Statement::isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

std::string Statement::text(int column) const {
    // The text call comes before the byte count because it may convert the value to UTF-8, which
    // can change the length; using that count keeps embedded zero bytes.
    const unsigned char* data = sqlite3_column_text(stmt_, column);
    if (data == nullptr) return {};
    return std::string(reinterpret_cast<const char*>(data),
                       static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

int Statement::columnCount() const { return sqlite3_column_count(stmt_); }

std::string Statement::errorText() const { return sqlite3_errmsg(lease_.get()); }

int Statement::changes() const { return sqlite3_changes(lease_.get()); }

namespace {

Result<Statement> prepareOn(ConnectionLease lease, std::string_view sql) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(lease.get(), sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        Error error = sqliteError(lease.get(), rc);
        sqlite3_finalize(stmt);
        return error;
    }
    return Statement(std::move(lease), stmt);
}

Status execOn(sqlite3* handle, std::string_view sql) {
    std::string text(sql);
    char* message = nullptr;
    int rc = sqlite3_exec(handle, text.c_str(), nullptr, nullptr, &message);
    if (rc == SQLITE_OK) return {};
    Error error(message != nullptr ? message : sqlite3_errstr(rc));
    sqlite3_free(message);
    return error;
}

}  // namespace

// --- Transaction ------------------------------------------------------------------------------

Transaction::~Transaction() {
    // Rolls back a transaction dropped without a successful commit; after a move the lease is
    // empty and there is nothing to do. This body runs before lease_ is destroyed, so ROLLBACK is
    // sent before the connection returns to the pool.
    if (!finished_ && lease_.get() != nullptr) (void)execOn(lease_.get(), "ROLLBACK");
}

Result<Statement> Transaction::prepare(std::string_view sql) {
    // Borrows the connection, so the statement sees the transaction's uncommitted changes and must
    // be gone before the transaction is.
    return prepareOn(ConnectionLease(lease_.connection()), sql);
}

Status Transaction::exec(std::string_view sql) { return execOn(lease_.get(), sql); }

Status Transaction::commit() {
    if (auto error = execOn(lease_.get(), "COMMIT"); !error.ok()) return error;
    finished_ = true;
    turn_.release();
    return {};
}

// --- Database ---------------------------------------------------------------------------------

Result<std::unique_ptr<Database>> Database::open(const std::string& uri) {
    std::unique_ptr<Database> database(new Database(uri));
    auto first = database->connect();
    if (!first) return first.error();
    // A ping: the handle answers a statement.
    if (auto error = execOn((*first)->get(), "SELECT 1"); !error.ok()) return error.error();
    // Into the pool as it is: it was never leased, so it is not given back.
    database->idle_.push_back(std::move(*first));
    return database;
}

Database::~Database() { (void)close(); }

Result<std::unique_ptr<Connection>> Database::connect() {
    sqlite3* handle = nullptr;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    int rc = openSqlite(uri_, &handle, flags);
    auto connection = std::make_unique<Connection>(handle);
    if (rc != SQLITE_OK) return sqliteError(handle, rc);
    sqlite3_busy_timeout(handle, busyTimeoutMs.load());
    sqlite3_extended_result_codes(handle, 1);
    return connection;
}

Result<ConnectionLease> Database::lease() {
    {
        std::unique_lock lock(mutex_);
        // A thread that holds a lease goes on: the hold waits for that lease anyway, and making
        // the thread wait for the hold would have each wait for the other.
        changed_.wait(lock, [&] { return !exclusive_ || leasesHeldByThisThread > 0; });
        if (closed_) throw DatabaseClosed("sql: database is closed");
        ++leased_;
        ++leasesHeldByThisThread;
        if (!idle_.empty()) {
            auto connection = std::move(idle_.back());
            idle_.pop_back();
            return ConnectionLease(this, std::move(connection));
        }
    }
    auto connection = connect();
    if (!connection) {
        giveBack(nullptr);
        return connection.error();
    }
    return ConnectionLease(this, std::move(*connection));
}

void Database::giveBack(std::unique_ptr<Connection> connection) {
    {
        std::lock_guard lock(mutex_);
        --leased_;
        if (leasesHeldByThisThread > 0) --leasesHeldByThisThread;
        if (connection && !closed_ && !exclusive_) {
            if (idle_.size() < kMaxIdleConnections) {
                idle_.push_back(std::move(connection));
            } else {
                // A full pool keeps its longest-standing connections and lets the one made last go
                // (closed below, outside the lock): see closeIdleConnections.
                auto newest = std::max_element(idle_.begin(), idle_.end(), madeEarlier);
                if ((*newest)->serial() > connection->serial()) std::swap(*newest, connection);
            }
        }
    }
    changed_.notify_all();
}

Status Database::exclusively(const std::function<Status()>& work) {
    // The hold would wait for this thread's own lease, which can't come back while the thread is
    // blocked here.
    if (leasesHeldByThisThread > 0) return Error("the database is in use by this thread");
    std::vector<std::unique_ptr<Connection>> idle;
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !exclusive_; });  // one hold at a time
        // Raised before the wait for leases: threads without a lease now queue in lease(), so the
        // count can fall to zero even under steady use.
        exclusive_ = true;
        changed_.wait(lock, [&] { return leased_ == 0; });
        idle.swap(idle_);
    }
    Status closing;
    for (auto& connection : idle) {
        if (auto error = connection->close(); !error.ok() && closing.ok()) closing = error;
    }
    // A handle whose close was refused is passed to sqlite3_close_v2 here. In that case work() is
    // not run, and the first refusal is reported.
    idle.clear();
    Status result = closing.ok() ? work() : Status(Error("failed to close the idle connections", closing.error()));
    {
        std::lock_guard lock(mutex_);
        exclusive_ = false;
    }
    changed_.notify_all();
    return result;
}

Status Database::copyTo(const std::string& path) {
    auto lease = this->lease();
    if (!lease) return lease.error();
    return copyDatabase(*lease->connection(), path);
}

Status execute(Connection& connection, std::string_view sql) { return execOn(connection.get(), sql); }

Status copyDatabase(Connection& from, const std::string& path) {
    sqlite3* target = nullptr;
    int rc = openSqlite(inRealDirectory(path), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW);
    Connection closer(target);
    if (rc != SQLITE_OK) return sqliteError(target, rc);
    sqlite3_backup* backup = sqlite3_backup_init(target, "main", from.get(), "main");
    if (backup == nullptr) return sqliteError(target, sqlite3_errcode(target));
    // All pages in one step: one read transaction on the source, so the copy is one snapshot.
    (void)sqlite3_backup_step(backup, -1);
    if (sqlite3_backup_finish(backup) != SQLITE_OK) return sqliteError(target, sqlite3_errcode(target));
    return closer.close();
}

Status checkDatabase(Connection& connection, const std::vector<std::string>& tables) {
    auto check = prepareOn(ConnectionLease(&connection), "PRAGMA quick_check");
    if (!check) return check.error();
    if (check->step() != Step::Row) return Error(check->errorText());
    // quick_check answers one row with ok, or rows describing problems, of which the first becomes
    // the error text.
    if (std::string verdict = check->text(0); verdict != "ok") return Error("integrity check: " + verdict);
    for (const auto& table : tables) {
        auto select =
            prepareOn(ConnectionLease(&connection), "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
        if (!select) return select.error();
        select->bind(1, table);
        if (select->step() != Step::Row) return Error("no table " + table + ": not a database of this program");
    }
    return {};
}

Status checkDatabaseFile(const std::string& path, const std::vector<std::string>& tables) {
    sqlite3* handle = nullptr;
    int rc = openSqlite(inRealDirectory(path), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW);
    Connection connection(handle);
    if (rc != SQLITE_OK) return sqliteError(handle, rc);
    return checkDatabase(connection, tables);
}

Result<Statement> Database::prepare(std::string_view sql) {
    auto lease = this->lease();
    if (!lease) return lease.error();
    return prepareOn(std::move(*lease), sql);
}

Status Database::exec(std::string_view sql) {
    auto lease = this->lease();
    if (!lease) return lease.error();
    return execOn(lease->get(), sql);
}

Result<Transaction> Database::begin() {
    auto lease = this->lease();
    if (!lease) return lease.error();
    WriterTurn turn = writerTurns_.take(kWriterTurnWait);
    if (auto error = execOn(lease->get(), "BEGIN IMMEDIATE"); !error.ok()) return error.error();
    return Transaction(std::move(*lease), std::move(turn));
}

bool Database::isClosed() {
    std::lock_guard lock(mutex_);
    return closed_;
}

void Database::closeIdleConnections(std::size_t keep) {
    std::vector<std::unique_ptr<Connection>> surplus;
    {
        std::lock_guard lock(mutex_);
        std::sort(idle_.begin(), idle_.end(), madeEarlier);
        if (idle_.size() > keep) {
            surplus.assign(std::make_move_iterator(idle_.begin() + static_cast<std::ptrdiff_t>(keep)),
                           std::make_move_iterator(idle_.end()));
            idle_.resize(keep);
        }
        // The pages the kept ones cached during the burst lie among its memory too; read again
        // when next needed.
        for (auto& connection : idle_) sqlite3_db_release_memory(connection->get());
    }
    // Closed here, outside the lock: an idle connection has no statement open, so it closes.
}

std::size_t Database::idleConnections() {
    std::lock_guard lock(mutex_);
    return idle_.size();
}

Status Database::close() {
    std::vector<std::unique_ptr<Connection>> idle;
    {
        std::lock_guard lock(mutex_);
        // From here lease() refuses, and a connection still out is closed by giveBack when it
        // returns rather than pooled. A repeated call, as from the destructor, finds no idle
        // connections and succeeds.
        closed_ = true;
        idle.swap(idle_);
    }
    Status result;
    for (auto& connection : idle) {
        if (auto error = connection->close(); !error.ok() && result.ok()) result = error;
    }
    return result;
}

}  // namespace vyrn::db
