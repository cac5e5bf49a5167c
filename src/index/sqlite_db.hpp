#pragma once
// A thin owner of SQLite handles: a connection, a prepared statement and a transaction guard.
// Every failure becomes an Error carrying SQLite's own text.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "index/statement_cache.hpp"
#include "index/write_turns.hpp"
#include "records/error.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace larkspan::index::sql {

class Statement;

// How a connection waits for a lock another connection holds: it looks again every millisecond until
// its time-out, marked in its WriteTurns (when it has one) while it waits. Owned by the connection and
// shared with its statements, which end the mark when the call that waited returns.
struct BusyWait {
  std::shared_ptr<WriteTurns> turns;
  std::chrono::milliseconds timeout{0};
  std::chrono::steady_clock::time_point since;
  bool marked = false;  // used by the connection's thread only

  // Ends the mark of a wait that is over.
  void over() {
    if (!marked) return;
    marked = false;
    if (turns) turns->done(this);
  }
};

// What lay behind a failed call: SQLite's extended result code and the system's errno value (0 when
// none), for callers that treat a damaged file or a full disk apart from other failures.
struct Failure {
  int code = 0;
  int system_errno = 0;
  // Set by the caller that found the database's own content to be nothing this program writes (a
  // version number or a table that it never makes): the file counts as damaged.
  bool foreign_content = false;

  // The file is not a database, its content is damaged or it is not one this program writes.
  bool damaged() const;
  // The disk (or the user's quota) is full.
  bool disk_full() const;
};

// Beside a database file, the name of the mark left when a call on it failed because its content is
// damaged (SQLITE_CORRUPT, SQLITE_NOTADB): "{file}-needs-check". Every connection leaves it, whatever
// its thread; the next start checks a marked file fully.
inline constexpr std::string_view kDamageMarkSuffix = "-needs-check";

// One open database connection. Move-only; closes the handle on destruction.
class Connection {
 public:
  // Opens (creating when missing) the database at `absolute_path`, read-write, without URI file names,
  // without SQLite's per-connection mutex and with extended result codes. On failure `failure` (when
  // given) receives SQLite's result code and the system error behind it.
  static Result<Connection> open(const std::string& absolute_path, Failure* failure = nullptr);
  // The same for reading only: the file is never created or written (SQLite may still rebuild the
  // shared-memory file of its write-ahead log, which holds nothing of its own).
  static Result<Connection> open_read_only(const std::string& absolute_path, Failure* failure = nullptr);

  Connection(Connection&&) noexcept = default;
  Connection& operator=(Connection&& other) noexcept;
  ~Connection() = default;  // the kept statements are finalized before the handle closes

  // Waits for another connection's lock by looking again every millisecond, up to `timeout`, marked in
  // `turns` (which may be null) while it waits.
  Status wait_in_turns(std::shared_ptr<WriteTurns> turns, std::chrono::milliseconds timeout);
  // Before this connection takes the write lock again after a commit: lets the writers of its turns that
  // wait for the lock have it first (at most `limit`). Nothing without turns.
  void let_waiting_writers_in(std::chrono::milliseconds limit);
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
  // The result code and system error of the connection's last failed call.
  Failure last_failure() const;
  // Leaves the damage mark beside the file, as a call failing on damaged content does, for damage the
  // program found itself (an index whose entries do not match its table's rows).
  void mark_damaged();
  sqlite3* handle() const { return db_.get(); }

 private:
  struct Closer {
    void operator()(sqlite3* db) const;
  };
  explicit Connection(sqlite3* db) : db_(db) {}
  static Result<Connection> open_with(const std::string& absolute_path, int flags, Failure* failure);
  Result<Statement> prepare_with(std::string_view sql, unsigned flags);
  std::shared_ptr<BusyWait> busy_;  // the busy handler's data: destroyed after the handle is closed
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
  // The value's bytes as stored, whatever its storage class (text as UTF-8, a number as its text, NULL
  // as nothing).
  std::string column_bytes(int column) const;

  sqlite3_stmt* handle() const { return stmt_; }

 private:
  friend class Connection;
  Statement(OwnedStatement owned, std::shared_ptr<BusyWait> busy)
      : stmt_(owned.get()), owned_(std::move(owned)), busy_(std::move(busy)) {}
  Statement(std::shared_ptr<CachedSlot> slot, std::shared_ptr<BusyWait> busy);
  // Hands a lent statement back to its slot, reset and without parameters.
  void give_back() noexcept;
  Status check_bind(int rc) const;
  Error column_type_error(int column) const;
  sqlite3_stmt* stmt_ = nullptr;
  OwnedStatement owned_;              // set for a statement of its own
  std::shared_ptr<CachedSlot> slot_;  // set for a lent one
  std::shared_ptr<BusyWait> busy_;    // the connection's, when it waits in turns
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
