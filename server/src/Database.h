#pragma once
// The service's PostgreSQL connections: a fixed-size pool, each connection made on first use
// and made again after the database went away. Every statement is prepared once per
// connection and run with bound parameters.
#include <libpq-fe.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace boards {

// The database cannot be reached (down, restarting, refusing): the request may be tried again.
class DatabaseUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The database answered with an error.
class DatabaseError : public std::runtime_error {
public:
    DatabaseError(const std::string& what, std::string sqlState) : std::runtime_error(what), sqlState(std::move(sqlState)) {}
    std::string sqlState;
};

// A statement's rows. Values are text (libpq's text format); a null is std::nullopt.
class Rows {
public:
    explicit Rows(PGresult* r) : r_(r, PQclear) {}
    int size() const { return PQntuples(r_.get()); }
    bool IsNull(int row, int col) const { return PQgetisnull(r_.get(), row, col) != 0; }
    std::string Text(int row, int col) const { return PQgetvalue(r_.get(), row, col); }
    long long Int(int row, int col) const { return std::stoll(PQgetvalue(r_.get(), row, col)); }
    std::optional<long long> MaybeInt(int row, int col) const {
        if (IsNull(row, col)) return std::nullopt;
        return Int(row, col);
    }

private:
    std::unique_ptr<PGresult, void (*)(PGresult*)> r_;
};

// A bound parameter: text, or binary bytes (for the token hashes).
struct Param {
    std::string value;
    bool binary = false;
    static Param Bytes(const void* data, std::size_t size) {
        return {std::string(static_cast<const char*>(data), size), true};
    }
};

struct Statement {
    const char* name;
    const char* sql;
};

class Connection {
public:
    Connection(const std::string& conninfo, const std::vector<Statement>& statements);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool Ok() const;
    // Runs a prepared statement. Throws DatabaseUnavailable when the connection is lost (it is
    // then not Ok), DatabaseError for an error the database reports.
    Rows Run(const char* name, const std::vector<Param>& params);
    // Runs plain SQL without parameters (migrations).
    void Exec(const std::string& sql);
    Rows Query(const std::string& sql, const std::vector<Param>& params);

private:
    Rows Check(PGresult* r);
    PGconn* conn_ = nullptr;
};

class Database {
public:
    Database(std::string conninfo, std::vector<Statement> statements, int size);

    // A connection for one request, back in the pool when the lease ends.
    class Lease {
    public:
        Lease(Database& db, std::unique_ptr<Connection> c) : db_(&db), c_(std::move(c)) {}
        Lease(Lease&& o) noexcept : db_(std::exchange(o.db_, nullptr)), c_(std::move(o.c_)) {}
        ~Lease();
        Connection& operator*() { return *c_; }
        Connection* operator->() { return c_.get(); }

    private:
        Database* db_;
        std::unique_ptr<Connection> c_;
    };
    // Waits for a free connection and makes it anew when it was lost. Throws DatabaseUnavailable.
    Lease Acquire();
    // A connection outside the pool (migrations at start).
    std::unique_ptr<Connection> Connect(bool prepare = true);

private:
    std::string conninfo_;
    std::vector<Statement> statements_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<Connection>> idle_;
    int free_;
    // After a failed connection attempt, requests fail at once for a moment instead of each
    // waiting on its own attempt.
    std::atomic<std::int64_t> retryAfterNs_{0};
};

}  // namespace boards
