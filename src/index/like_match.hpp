#pragma once
// The three-argument LIKE (X LIKE Y ESCAPE Z) of the index connections, with SQLite's exact semantics
// (ASCII letters compared without regard to case, every other character exactly; "_" one character,
// "%" any run; the text and pattern end at their first NUL) but a quick substring search for the
// patterns the list query builds: a literal between two percent signs. The list query scans the
// search text of every row, and SQLite's generic matcher spends most of that scan on its per-character
// recursion.

#include "index/sqlite_db.hpp"
#include "records/error.hpp"

namespace larkspan::index {

// Whether the C string `text` matches the C string `pattern` with the escape character `escape`
// (0 for none), exactly as SQLite's LIKE decides it.
bool like_matches(const char* pattern, const char* text, char32_t escape);

// Replaces like(X,Y,Z) on this connection. The two-argument form stays SQLite's own.
Status install_like(sql::Connection& connection);

}  // namespace larkspan::index
