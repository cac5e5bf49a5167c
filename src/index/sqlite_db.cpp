/*
 * Wraps SQLite's C calls so that handles release themselves and failures come back as Error
 * values. A Connection opens the file and hands out Statements, which either own their handle or
 * borrow it from the connection's cache and return it when they end. A Transaction sends its
 * BEGIN, COMMIT and ROLLBACK through Connection::exec. Failing result codes pass through error_of,
 * which also leaves the damage mark when the code means a corrupt file. A connection and its
 * statements share one BusyWait, so the call that waited for a lock ends the mark when it returns.
 */
#include "index/sqlite_db.hpp"

#include <sqlite3.h>

#include <cerrno>
#include <climits>
#include <thread>
#include <utility>

#include "platform/data_folder.hpp"

namespace larkspan::index::sql {

namespace {

// The low byte of an extended code is its primary code: SQLITE_CORRUPT_INDEX is 779, and 779 &
// 0xff gives 11, SQLITE_CORRUPT.
bool is_damage(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Leaves the damage mark beside the connection's file (nothing for a database without a file). A mark
// that cannot be made leaves the failure as it is: it is reported either way.
void mark_damage(sqlite3* db) {
  const char* file = sqlite3_db_filename(db, "main");
  if (file == nullptr || file[0] == '\0') return;
  (void)platform::make_private_file(std::string(file) + std::string(kDamageMarkSuffix));
}

// The message is the handle's latest, so this must run before another call on the same handle
// replaces it. Without a handle only the general text for the code is left.
Error error_of(sqlite3* db, int rc) {
  if (db != nullptr && is_damage(rc)) mark_damage(db);
  if (db != nullptr) return Error(sqlite3_errmsg(db));
  return Error(sqlite3_errstr(rc));
}

const char* storage_class_name(int type) {
  switch (type) {
    case SQLITE_INTEGER: return "Integer";
    case SQLITE_FLOAT: return "Real";
    case SQLITE_TEXT: return "Text";
    case SQLITE_BLOB: return "Blob";
    default: return "Null";
  }
}

}  // namespace

// The v2 close puts off freeing the handle while statements are still unfinalized, so a Statement
// may outlive its Connection.
void Connection::Closer::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

bool Failure::damaged() const {
  if (foreign_content) return true;
  const int primary = code & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// A full disk can also surface as an I/O error code, and then only the errno tells the reason.
bool Failure::disk_full() const {
  return (code & 0xff) == SQLITE_FULL || system_errno == ENOSPC || system_errno == EDQUOT;
}

Result<Connection> Connection::open(const std::string& absolute_path, Failure* failure) {
  return open_with(absolute_path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, failure);
}

Result<Connection> Connection::open_read_only(const std::string& absolute_path, Failure* failure) {
  return open_with(absolute_path, SQLITE_OPEN_READONLY, failure);
}

Result<Connection> Connection::open_with(const std::string& absolute_path, int access, Failure* failure) {
  // The path must start with '/': this build of SQLite may interpret "file:" names as URIs globally,
  // and an absolute path can never be read as one.
  if (absolute_path.empty() || absolute_path.front() != '/') {
    return Error("database path is not absolute: " + absolute_path);
  }
  sqlite3* raw = nullptr;
  // NOMUTEX leaves out SQLite's own locking, so two threads must not use one connection or its
  // statements at the same time.
  const int flags = access | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
  const int rc = sqlite3_open_v2(absolute_path.c_str(), &raw, flags, nullptr);
  // SQLite can hand back a handle even when opening fails; owning it before the check closes it on
  // the error path too.
  Connection connection(raw);
  if (rc != SQLITE_OK) {
    if (failure != nullptr)
      *failure = Failure{raw != nullptr ? sqlite3_extended_errcode(raw) : rc,
                         raw != nullptr ? sqlite3_system_errno(raw) : 0};
    return error_of(raw, rc);
  }
  if (raw == nullptr) return Error(sqlite3_errstr(SQLITE_NOMEM));
  sqlite3_extended_result_codes(raw, 1);
  return connection;
}

namespace {

// SQLite calls this each time it finds the lock taken, with count 0 at the start of a wait.
// Returning 1 makes it try again, returning 0 makes the waiting call fail with SQLITE_BUSY. With a
// time-out of 0 the first call already gives up, since no elapsed time is needed.
int wait_for_lock(void* data, int count) {
  auto* wait = static_cast<BusyWait*>(data);
  const auto now = std::chrono::steady_clock::now();
  if (count == 0) wait->since = now;
  if (now - wait->since >= wait->timeout) {
    wait->over();
    return 0;
  }
  if (!wait->marked) {
    wait->marked = true;
    if (wait->turns) wait->turns->waiting(wait);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return 1;
}

}  // namespace

// Statements already handed out keep the BusyWait they were given, so call this before handing out
// any.
Status Connection::wait_in_turns(std::shared_ptr<WriteTurns> turns, std::chrono::milliseconds timeout) {
  auto busy = std::make_shared<BusyWait>();
  busy->turns = std::move(turns);
  busy->timeout = timeout;
  const int rc = sqlite3_busy_handler(db_.get(), wait_for_lock, busy.get());
  if (rc != SQLITE_OK) return error_of(db_.get(), rc);
  // Replaced only now, so the old handler's data lives until SQLite has switched to the new one.
  busy_ = std::move(busy);
  return {};
}

void Connection::let_waiting_writers_in(std::chrono::milliseconds limit) {
  if (busy_ && busy_->turns) busy_->turns->let_waiting_writers_in(busy_.get(), limit);
}

Status Connection::exec(const char* sql) {
  const int rc = sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr);
  // The handler ends the mark only on a time-out; when the lock was obtained, it is ended here.
  if (busy_) busy_->over();
  if (rc != SQLITE_OK) return error_of(db_.get(), rc);
  return {};
}

// A member-wise move would replace busy_ first, in declaration order, while the old handle still
// pointed to it.
Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    cache_ = std::move(other.cache_);                   // finalizes this connection's kept statements first
    std::shared_ptr<BusyWait> busy = std::move(busy_);  // kept until the old handle is closed
    db_ = std::move(other.db_);
    busy_ = std::move(other.busy_);
  }
  return *this;
}

Result<Statement> Connection::prepare_with(std::string_view sql, unsigned flags) {
  // The length is passed as an int; a larger size would turn negative, which SQLite takes as "read
  // up to the first NUL".
  if (sql.size() > static_cast<size_t>(INT_MAX)) return Error(sqlite3_errstr(SQLITE_TOOBIG));
  sqlite3_stmt* raw = nullptr;
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v3(db_.get(), sql.data(), static_cast<int>(sql.size()), flags, &raw, &tail);
  OwnedStatement owned(raw);
  if (rc != SQLITE_OK) return error_of(db_.get(), rc);
  // Empty text or a lone comment compiles without an error but yields no statement.
  if (raw == nullptr) return Error("statement text holds no statement");
  return Statement(std::move(owned), busy_);
}

Result<Statement> Connection::prepare(std::string_view sql) { return prepare_with(sql, 0); }

// The first call for a text prepares and keeps it. A second call while that one is lent gets a
// separate statement, and a call after it has ended borrows the kept one again.
Result<Statement> Connection::cached(std::string_view sql) {
  if (std::shared_ptr<CachedSlot> slot = cache_.find(sql)) {
    if (slot->lent) return prepare(sql);
    return Statement(std::move(slot), busy_);
  }
  auto prepared = prepare_with(sql, SQLITE_PREPARE_PERSISTENT);
  if (!prepared) return prepared.error();
  auto slot = std::make_shared<CachedSlot>();
  slot->statement = std::move(prepared->owned_);
  prepared->stmt_ = nullptr;
  // When the cache takes no more, the statement goes to the caller as its own and is finalized
  // with it.
  if (!cache_.keep(sql, slot)) return Statement(std::move(slot->statement), busy_);
  return Statement(std::move(slot), busy_);
}

int64_t Connection::changes() const { return sqlite3_changes64(db_.get()); }

Error Connection::last_error() const { return Error(sqlite3_errmsg(db_.get())); }

void Connection::mark_damaged() { mark_damage(db_.get()); }

Failure Connection::last_failure() const {
  return Failure{sqlite3_extended_errcode(db_.get()), sqlite3_system_errno(db_.get())};
}

// stmt_ is declared before slot_, so it is read from the slot before the slot is moved away.
Statement::Statement(std::shared_ptr<CachedSlot> slot, std::shared_ptr<BusyWait> busy)
    : stmt_(slot->statement.get()), slot_(std::move(slot)), busy_(std::move(busy)) {
  slot_->lent = true;
}

Statement::Statement(Statement&& other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)),
      owned_(std::move(other.owned_)),
      slot_(std::move(other.slot_)),
      busy_(std::move(other.busy_)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    // Without this the old slot would stay lent, and later calls for its text would prepare a new
    // statement each time.
    give_back();
    stmt_ = std::exchange(other.stmt_, nullptr);
    owned_ = std::move(other.owned_);
    slot_ = std::move(other.slot_);
    busy_ = std::move(other.busy_);
  }
  return *this;
}

Statement::~Statement() { give_back(); }

void Statement::give_back() noexcept {
  if (!slot_) return;
  // The outcome of reset repeats the last step's, which its caller has already had.
  sqlite3_reset(stmt_);
  // A reset keeps the bound values; the next borrower would otherwise start with them.
  sqlite3_clear_bindings(stmt_);
  slot_->lent = false;
  slot_.reset();
  stmt_ = nullptr;
}

Status Statement::check_bind(int rc) const {
  if (rc != SQLITE_OK) return error_of(sqlite3_db_handle(stmt_), rc);
  return {};
}

Status Statement::bind_int64(int index, int64_t value) { return check_bind(sqlite3_bind_int64(stmt_, index, value)); }

Status Statement::bind_text(int index, std::string_view value) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer may go once this returns.
  return check_bind(sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

Status Statement::bind_null(int index) { return check_bind(sqlite3_bind_null(stmt_, index)); }

Status Statement::bind_optional_int64(int index, const std::optional<int64_t>& value) {
  return value ? bind_int64(index, *value) : bind_null(index);
}

Status Statement::bind_optional_text(int index, const std::optional<std::string>& value) {
  return value ? bind_text(index, *value) : bind_null(index);
}

Result<StepResult> Statement::step() {
  const int rc = sqlite3_step(stmt_);
  if (busy_) busy_->over();
  if (rc == SQLITE_ROW) return StepResult::Row;
  if (rc == SQLITE_DONE) return StepResult::Done;
  return error_of(sqlite3_db_handle(stmt_), rc);
}

Status Statement::run() {
  for (;;) {
    auto stepped = step();
    if (!stepped) return stepped.error();
    if (*stepped == StepResult::Done) return {};
  }
}

Status Statement::reset() {
  // SQLite resets the statement even when this returns a failure, which is the last step's error
  // again.
  const int rc = sqlite3_reset(stmt_);
  if (rc != SQLITE_OK) return error_of(sqlite3_db_handle(stmt_), rc);
  return {};
}

// The statement stays on its row, so its read remains open until it is reset or ends.
Result<int64_t> single_integer(Statement& statement) {
  auto stepped = statement.step();
  if (!stepped) return stepped.error();
  if (*stepped != StepResult::Row) return Error("Query returned no rows");
  return statement.column_int64(0);
}

bool Statement::column_is_null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

Error Statement::column_type_error(int column) const {
  const char* name = sqlite3_column_name(stmt_, column);
  return Error(std::string("Invalid column type ") + storage_class_name(sqlite3_column_type(stmt_, column)) +
               " at index: " + std::to_string(column) + ", name: " + (name != nullptr ? name : ""));
}

// The view points into SQLite's memory and is valid only until the statement steps, is reset or
// ends.
Result<std::string_view> Statement::column_text(int column) const {
  if (sqlite3_column_type(stmt_, column) != SQLITE_TEXT) return column_type_error(column);
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  // Asked after the text call, so that it counts the UTF-8 bytes; the text may hold NULs.
  const int size = sqlite3_column_bytes(stmt_, column);
  if (text == nullptr) return error_of(sqlite3_db_handle(stmt_), SQLITE_NOMEM);
  return std::string_view(text, static_cast<size_t>(size));
}

std::string Statement::column_bytes(int column) const {
  const void* bytes = sqlite3_column_blob(stmt_, column);
  const int size = sqlite3_column_bytes(stmt_, column);
  if (bytes == nullptr || size <= 0) return {};
  return std::string(static_cast<const char*>(bytes), static_cast<size_t>(size));
}

Result<int64_t> Statement::column_int64(int column) const {
  // SQLite would otherwise convert silently, reading the text "abc" as 0.
  if (sqlite3_column_type(stmt_, column) != SQLITE_INTEGER) return column_type_error(column);
  return static_cast<int64_t>(sqlite3_column_int64(stmt_, column));
}

Result<std::optional<int64_t>> Statement::column_optional_int64(int column) const {
  if (column_is_null(column)) return std::optional<int64_t>();
  auto value = column_int64(column);
  if (!value) return value.error();
  return std::optional<int64_t>(*value);
}

Result<Transaction> Transaction::begin(Connection& connection, const char* begin_sql) {
  auto status = connection.exec(begin_sql);
  if (!status) return status.error();
  return Transaction(connection);
}

Transaction::~Transaction() {
  if (connection_ != nullptr) (void)rollback();
}

// Needs a transaction that is still open, as connection_ is used unchecked.
Status Transaction::commit() {
  Connection* connection = connection_;
  auto status = connection->exec("COMMIT");
  if (!status) return status;  // still open: the destructor rolls it back
  connection_ = nullptr;
  return {};
}

Status Transaction::rollback() {
  Connection* connection = connection_;
  // Cleared first, so the destructor does not roll back a second time, whatever the outcome.
  connection_ = nullptr;
  if (connection == nullptr) return {};
  // A failed COMMIT can leave SQLite without an open transaction; then there is nothing to undo.
  if (sqlite3_get_autocommit(connection->handle()) != 0) return {};
  return connection->exec("ROLLBACK");
}

}  // namespace larkspan::index::sql
