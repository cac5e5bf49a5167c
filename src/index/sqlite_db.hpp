#pragma once
// A thin owner of SQLite handles: a connection, a prepared statement and a transaction guard.
// Every failure becomes an Error carrying SQLite's own text.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "index/statement_cache.hpp"
#include "records/error.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace larkspan::index::sql {

class Statement;

// One open database connection. Move-only; closes the handle on destruction.
class Connection {
 public:
  // Opens (creating when missing) the database at `absolute_path`, read-write, without URI file names,
  // without SQLite's per-connection mutex and with extended result codes.
  static Result<Connection> open(const std::string& absolute_path);

  Connection(Connection&&) noexcept = default;
  Connection& operator=(Connection&& other) noexcept;
  ~Connection() = default;  // the kept statements are finalized before the handle closes

  Status set_busy_timeout(int milliseconds);
  // Runs a text of one or more statements, discarding any rows they yield.
  Status exec(const char* sql);
  // A statement of its own, finalized when it ends.
  Result<Statement> prepare(std::string_view sql);
  // The statement kept on this connection for this text, prepared on first use and lent until the
  // returned Statement ends, which resets it and clears its parameters. While it is lent (an outer
  // caller still stepping through it), the same text gets a statement of its own, so a nested call
  // never resets the outer caller's. For the program's fixed statement texts.
  Result<Statement> cached(std::string_view sql);

  // Rows changed by the last INSERT, UPDATE or DELETE on this connection.
  int64_t changes() const;

  // The connection's last error as an Error with SQLite's message.
  Error last_error() const;
  sqlite3* handle() const { return db_.get(); }

 private:
  struct Closer {
    void operator()(sqlite3* db) const;
  };
  explicit Connection(sqlite3* db) : db_(db) {}
  Result<Statement> prepare_with(std::string_view sql, unsigned flags);
  std::unique_ptr<sqlite3, Closer> db_;
  StatementCache cache_;  // after db_: destroyed first
};

enum class StepResult { Row, Done };

// One prepared statement, either its own or lent by the connection's cache. Parameters are numbered
// from 1, columns from 0.
class Statement {
 public:
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  Status bind_int64(int index, int64_t value);
  Status bind_text(int index, std::string_view value);
  Status bind_null(int index);
  Status bind_optional_int64(int index, const std::optional<int64_t>& value);
  Status bind_optional_text(int index, const std::optional<std::string>& value);

  Result<StepResult> step();
  // Steps until the statement is done, ignoring any rows.
  Status run();
  Status reset();

  bool column_is_null(int column) const;
  // Typed reads of the current row. A value of another storage class (NULL included) is an error.
  Result<std::string_view> column_text(int column) const;
  Result<int64_t> column_int64(int column) const;
  // An INTEGER, or nothing for NULL.
  Result<std::optional<int64_t>> column_optional_int64(int column) const;

  sqlite3_stmt* handle() const { return stmt_; }

 private:
  friend class Connection;
  explicit Statement(OwnedStatement owned) : stmt_(owned.get()), owned_(std::move(owned)) {}
  explicit Statement(std::shared_ptr<CachedSlot> slot);
  // Hands a lent statement back to its slot, reset and without parameters.
  void give_back() noexcept;
  Status check_bind(int rc) const;
  Error column_type_error(int column) const;
  sqlite3_stmt* stmt_ = nullptr;
  OwnedStatement owned_;              // set for a statement of its own
  std::shared_ptr<CachedSlot> slot_;  // set for a lent one
};

// An open transaction that is rolled back on destruction unless it was committed.
// Steps once and reads column 0 as an integer; a statement that yields no row is an error
// ("Query returned no rows").
Result<int64_t> single_integer(Statement& statement);

class Transaction {
 public:
  // `begin_sql` is "BEGIN DEFERRED" or "BEGIN IMMEDIATE".
  static Result<Transaction> begin(Connection& connection, const char* begin_sql);

  Transaction(Transaction&& other) noexcept : connection_(other.connection_) { other.connection_ = nullptr; }
  Transaction& operator=(Transaction&&) = delete;
  Transaction(const Transaction&) = delete;
  ~Transaction();

  Status commit();
  // Rolls back now and returns the outcome of the ROLLBACK itself.
  Status rollback();

 private:
  explicit Transaction(Connection& connection) : connection_(&connection) {}
  Connection* connection_;
};

}  // namespace larkspan::index::sql
