/*
 * Runs SQL through libpq and shares a bounded number of connections among threads. Acquire hands
 * out a Lease, whose destructor puts a working connection back and wakes one waiter; a lost one is
 * dropped and replaced by a later Acquire. The mutex guards idle_ and free_, while connecting
 * happens outside it.
 */
#include "Database.h"

namespace boards {
namespace {
constexpr auto kRetryPause = std::chrono::milliseconds(200);

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string OneLine(const char* message) {
    std::string s = message ? message : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    for (char& c : s)
        if (c == '\n') c = ' ';
    return s;
}
}  // namespace

Connection::Connection(const std::string& conninfo, const std::vector<Statement>& statements) {
    // Keys after the expanded connection string only fill what it leaves out.
    const char* keys[] = {"connect_timeout", "application_name", "dbname", nullptr};
    const char* values[] = {"3", "tiltball-boards", conninfo.c_str(), nullptr};
    // The final 1 makes libpq expand dbname as a connection string or URI. Its settings override
    // the two listed before it, so the 3 seconds are only a default.
    conn_ = PQconnectdbParams(keys, values, 1);
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
        // A failed attempt still returns an object that must be finished. The message belongs to
        // that object, so it is copied before PQfinish frees it.
        const std::string why = conn_ ? OneLine(PQerrorMessage(conn_)) : "out of memory";
        if (conn_) PQfinish(conn_);
        conn_ = nullptr;
        throw DatabaseUnavailable("cannot connect to the database: " + why);
    }
    // The server's notices ("already exists, skipping") are not the service's news.
    PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
    for (const Statement& s : statements) {
        PGresult* r = PQprepare(conn_, s.name, s.sql, 0, nullptr);
        Check(r);
    }
}

Connection::~Connection() {
    if (conn_) PQfinish(conn_);
}

bool Connection::Ok() const { return conn_ && PQstatus(conn_) == CONNECTION_OK; }

Rows Connection::Check(PGresult* r) {
    const ExecStatusType st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) return Rows(r);
    const std::string why = OneLine(r ? PQresultErrorMessage(r) : PQerrorMessage(conn_));
    // The fields point into the result, so both are copied before PQclear. State 57P01 or 08006
    // gives DatabaseUnavailable; 23505, a duplicate key, gives DatabaseError while the connection
    // holds.
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    const std::string sqlState = state ? state : "";
    if (r) PQclear(r);
    // Lost connections, and a server shutting down or starting (class 57P: operator
    // intervention, 08: connection exception) are the database being away, not a fault.
    if (PQstatus(conn_) != CONNECTION_OK || sqlState.rfind("57P", 0) == 0 || sqlState.rfind("08", 0) == 0)
        throw DatabaseUnavailable("the database connection was lost: " + why);
    throw DatabaseError(why, sqlState);
}

Rows Connection::Run(const char* name, const std::vector<Param>& params) {
    // These arrays only point into params. For a text value libpq ignores the length and reads to
    // the terminating zero that data() supplies; a binary value needs the length.
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
    for (const Param& p : params) {
        values.push_back(p.value.data());
        lengths.push_back(static_cast<int>(p.value.size()));
        formats.push_back(p.binary ? 1 : 0);
    }
    return Check(PQexecPrepared(conn_, name, static_cast<int>(params.size()), values.data(), lengths.data(),
                                formats.data(), 0));
}

Rows Connection::Query(const std::string& sql, const std::vector<Param>& params) {
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
    for (const Param& p : params) {
        values.push_back(p.value.data());
        lengths.push_back(static_cast<int>(p.value.size()));
        formats.push_back(p.binary ? 1 : 0);
    }
    return Check(PQexecParams(conn_, sql.c_str(), static_cast<int>(params.size()), nullptr, values.data(),
                              lengths.data(), formats.data(), 0));
}

// PQexec takes several statements separated by semicolons, which the migration steps need;
// PQexecParams takes just one.
void Connection::Exec(const std::string& sql) { Check(PQexec(conn_, sql.c_str())); }

Database::Database(std::string conninfo, std::vector<Statement> statements, int size)
    : conninfo_(std::move(conninfo)), statements_(std::move(statements)), free_(size) {}

std::unique_ptr<Connection> Database::Connect(bool prepare) {
    static const std::vector<Statement> none;
    return std::make_unique<Connection>(conninfo_, prepare ? statements_ : none);
}

Database::Lease Database::Acquire() {
    std::unique_ptr<Connection> c;
    {
        std::unique_lock lock(mutex_);
        // free_ counts the leases still to be granted, not open connections: with size 32 it
        // starts at 32 while idle_ is empty, and the first lease makes it 31.
        freed_.wait(lock, [&] { return free_ > 0; });
        --free_;
        if (!idle_.empty()) {
            c = std::move(idle_.back());
            idle_.pop_back();
        }
    }
    if (c && c->Ok()) return Lease(*this, std::move(c));
    c.reset();
    try {
        // Thrown outside the inner try, so a refusal within the 200 ms does not extend the window.
        if (NowNs() < retryAfterNs_.load()) throw DatabaseUnavailable("the database cannot be reached");
        try {
            c = Connect();
        } catch (const DatabaseUnavailable&) {
            retryAfterNs_ = NowNs() + std::chrono::nanoseconds(kRetryPause).count();
            throw;
        }
    } catch (...) {
        // The slot taken above goes back on any failure; otherwise each one would shrink the pool
        // for good.
        std::lock_guard lock(mutex_);
        ++free_;
        freed_.notify_one();
        throw;
    }
    return Lease(*this, std::move(c));
}

Database::Lease::~Lease() {
    // A moved-from lease has no db_ and gives nothing back.
    if (!db_) return;
    std::lock_guard lock(db_->mutex_);
    if (c_ && c_->Ok()) db_->idle_.push_back(std::move(c_));
    ++db_->free_;
    db_->freed_.notify_one();
}

}  // namespace boards
