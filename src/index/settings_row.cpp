/*
 * Reads and writes one JSON document in the row with id 1 through cached statements. Both loaders
 * give default settings when the row is absent. They differ on a document that fails to parse: one
 * returns the error, the other returns it as data beside the defaults.
 */
#include "index/settings_row.hpp"

namespace larkspan::index {

Result<records::Settings> load_settings(Index& index) {
  auto statement = index.connection().cached("SELECT json FROM settings WHERE id=1");
  if (!statement) return statement.error();
  auto stepped = statement->step();
  if (!stepped) return stepped.error();
  if (*stepped == sql::StepResult::Done) return records::Settings{};
  auto text = statement->column_text(0);
  if (!text) return text.error();
  return records::read_settings(*text);
}

Result<StartSettings> load_start_settings(Index& index) {
  auto statement = index.connection().cached("SELECT json FROM settings WHERE id=1");
  if (!statement) return statement.error();
  auto stepped = statement->step();
  if (!stepped) return stepped.error();
  StartSettings start;
  if (*stepped == sql::StepResult::Done) return start;
  Result<records::Settings> read = Error("");
  if (auto text = statement->column_text(0); text) {
    read = records::read_settings(*text);
  } else {
    read = text.error();
  }
  if (read) {
    start.settings = std::move(*read);
    return start;
  }
  // Reached after a failed text read as well as a failed parse, so the bytes are fetched raw
  // rather than through column_text.
  start.unreadable = read.error();
  start.stored = statement->column_bytes(0);
  return start;
}

Status save_settings(Index& index, const records::Settings& settings) {
  auto text = records::write_settings(settings);
  if (!text) return text.error();
  // The first save inserts row 1; later ones meet the id conflict and replace its json.
  auto statement = index.connection().cached(
      "INSERT INTO settings VALUES(1,?1) ON CONFLICT(id) DO UPDATE SET json=excluded.json");
  if (!statement) return statement.error();
  if (auto status = statement->bind_text(1, *text); !status) return status;
  return statement->run();
}

}  // namespace larkspan::index
