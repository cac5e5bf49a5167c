#pragma once
// The local index database: one open connection to "index.db".

#include <filesystem>

#include "index/sqlite_db.hpp"
#include "records/error.hpp"

namespace larkspan::index {

inline constexpr int64_t kSchemaVersion = 2;
inline constexpr int kBusyTimeoutMs = 5000;

// One open connection. Used by one thread only; dropping it closes the connection.
class Index {
 public:
  sql::Connection& connection() { return connection_; }

 private:
  friend Result<Index> open(const std::filesystem::path& path);
  explicit Index(sql::Connection connection) : connection_(std::move(connection)) {}
  sql::Connection connection_;
};

// Opens the index file at `path`, creating it when missing, refusing a file of a newer schema, and
// creates whatever is missing of the current schema.
Result<Index> open(const std::filesystem::path& path);

}  // namespace larkspan::index
