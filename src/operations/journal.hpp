#pragma once
// The operation journal: one pretty JSON record per executed operation in the journal folder,
// replaced whole at every write so that the file always holds one complete record.

#include <filesystem>

#include "operations/context.hpp"
#include "records/error.hpp"
#include "records/operation.hpp"

namespace larkspan::operations {

// Writes or replaces "{plan id}.json" in the context's journal folder (created when missing).
Status write_report(const OperationContext& context, const records::Report& report);

// Moves the file `source` onto `target`, replacing a file there; returns after the move is on disk.
Status replace_file(const std::filesystem::path& source, const std::filesystem::path& target);

// Removes the drafts ".{id}.{n}.tmp" that a write cut short (a killed program) left in the journal
// folder. Run at start, before any operation writes its record; what cannot be removed is tried again
// at the next start.
void tidy_journal_drafts(const std::filesystem::path& journal_dir);

// Whether an operation id may name a file in the journal folder: one plain name component.
bool is_plain_id(std::string_view id);

}  // namespace larkspan::operations
