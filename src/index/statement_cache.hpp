#pragma once
// The prepared statements a connection keeps between calls, one per statement text. A kept statement
// is lent to one caller at a time; it goes back reset and with its parameters cleared when the
// borrowing Statement ends.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3_stmt;

namespace larkspan::index::sql {

struct StatementFinalizer {
  void operator()(sqlite3_stmt* stmt) const;
};
using OwnedStatement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// One kept statement. Shared with its borrower, so that a statement still lent when the connection
// closes is finalized when the borrower ends rather than left dangling.
struct CachedSlot {
  OwnedStatement statement;
  bool lent = false;
};

class StatementCache {
 public:
  // Statement texts are the program's own, a fixed set; past this many the cache stops growing and
  // further texts are prepared per call.
  static constexpr std::size_t kCapacity = 64;

  // The slot kept for this text, or null.
  std::shared_ptr<CachedSlot> find(std::string_view sql) const;
  // Keeps a newly prepared statement; false (and nothing kept) when the cache is full.
  bool keep(std::string_view sql, const std::shared_ptr<CachedSlot>& slot);
  // Finalizes every kept statement that is not lent out.
  void clear() { slots_.clear(); }

 private:
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  std::unordered_map<std::string, std::shared_ptr<CachedSlot>, TextHash, std::equal_to<>> slots_;
};

}  // namespace larkspan::index::sql
