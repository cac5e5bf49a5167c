/*
 * Keeps prepared statements under their SQL text, so that a repeated query skips compiling.
 */
#include "index/statement_cache.hpp"

#include <sqlite3.h>

namespace larkspan::index::sql {

void StatementFinalizer::operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }

std::shared_ptr<CachedSlot> StatementCache::find(std::string_view sql) const {
  auto found = slots_.find(sql);
  return found == slots_.end() ? nullptr : found->second;
}

bool StatementCache::keep(std::string_view sql, const std::shared_ptr<CachedSlot>& slot) {
  // A full cache evicts nothing: it refuses the new text, and the caller keeps the statement.
  if (slots_.size() >= kCapacity) return false;
  slots_.emplace(std::string(sql), slot);
  return true;
}

}  // namespace larkspan::index::sql
