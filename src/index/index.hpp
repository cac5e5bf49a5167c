#pragma once
// The local index database: one open connection to "index.db".

#include <filesystem>
#include <memory>

#include "index/sqlite_db.hpp"
#include "index/write_turns.hpp"
#include "records/error.hpp"

namespace larkspan::index {

inline constexpr int64_t kSchemaVersion = 2;
inline constexpr int kBusyTimeoutMs = 5000;

// One open connection. Used by one thread only; dropping it closes the connection.
struct OpenOptions;
class ReadHelpers;

class Index {
 public:
  sql::Connection& connection() { return connection_; }
  // The threads that read long lists beside this connection, each with a connection of its own
  // (read_helpers.hpp); made when first asked for, ended with the Index.
  ReadHelpers& read_helpers();

 private:
  friend Result<Index> open(const std::filesystem::path& path, const OpenOptions& options);
  explicit Index(sql::Connection connection) : connection_(std::move(connection)) {}
  sql::Connection connection_;
  std::shared_ptr<ReadHelpers> read_helpers_;  // after connection_: ended first
};

// Opens the index file at `path`, creating it when missing, refusing a file of a newer schema, and
// creates whatever is missing of the current schema.
Result<Index> open(const std::filesystem::path& path);
struct OpenOptions {
  // Receives what lay behind a failure of SQLite (optional).
  sql::Failure* failure = nullptr;
  // Shared by the connections of one program that write, so that a refresh lets the others in
  // between its transactions.
  std::shared_ptr<WriteTurns> turns;
};
// The same with options.
Result<Index> open(const std::filesystem::path& path, const OpenOptions& options);

}  // namespace larkspan::index
