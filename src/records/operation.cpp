/*
 * Turns plans, reports and backup manifests into JSON and reads them back. read_report and
 * read_backup each make a JsonReader over the bytes and pass it by reference to the nested
 * readers, which go on where the last one stopped; the first error travels up in place of a value.
 * Each object has a table of keys, a parallel table of required flags and a switch on the key's
 * index, and these must change together. Writing goes through one JsonWriter, with
 * write_plan_object and write_entries shared between the output forms.
 */
#include "records/operation.hpp"

#include "records/struct_reader.hpp"

namespace larkspan::records {
namespace {

// Indexed by the numeric value of Action and, in match_action_name, walked in step with kActions,
// so the three orders must agree. Slot 3 is "Backup" here, Action::Backup is 3 and kActions[3] is
// Action::Backup.
constexpr std::array<std::string_view, 6> kActionNames = {"Rename", "Copy", "Move", "Backup", "Recycle", "Restore"};

// A key's position is the field number its reader switches on: "units" is 2 and lands in the
// default case of read_plan. Reordering a key table without its switch would put values in the
// wrong members.
constexpr std::array<std::string_view, 3> kPlanKeys = {"id", "action", "units"};
constexpr std::array<bool, 3> kPlanRequired = {true, true, true};
constexpr std::array<std::string_view, 7> kUnitKeys = {"item_id", "kind",           "source",  "destination",
                                                       "entries", "whole_instance", "game_dir"};
constexpr std::array<bool, 7> kUnitRequired = {true, true, true, false, true, true, false};
constexpr std::array<std::string_view, 5> kEntryKeys = {"relative", "directory", "size", "modified_ms", "hash"};
constexpr std::array<bool, 5> kEntryRequired = {true, true, true, false, false};
constexpr std::array<std::string_view, 4> kOutcomeKeys = {"source", "destination", "success", "message"};
constexpr std::array<bool, 4> kOutcomeRequired = {true, false, true, true};
constexpr std::array<std::string_view, 3> kReportKeys = {"plan", "outcomes", "finished"};
constexpr std::array<bool, 3> kReportRequired = {true, true, true};
constexpr std::array<std::string_view, 5> kBackupKeys = {"format", "kind", "name", "entries", "source"};
constexpr std::array<bool, 5> kBackupRequired = {true, true, true, true, true};

Result<Entry> read_one_entry(JsonReader& reader) {
  Entry e;
  // The lambda gets the index of the key just read and must consume exactly that key's value, or
  // the reader would stand in the wrong place for the next key.
  Status s = detail::read_struct(reader, "struct Entry", kEntryKeys, kEntryRequired, [&](std::size_t field) -> Status {
    switch (field) {
      case 0: return detail::assign(reader.read_path(), e.relative);
      case 1: return detail::assign(read_bool_bytes(reader), e.directory);
      case 2: return detail::assign(read_u64(reader), e.size);
      case 3: return detail::read_optional(reader, e.modified_ms, [&] { return reader.read_i64(); });
      default: return detail::read_optional(reader, e.hash, [&] { return reader.read_string(); });
    }
  });
  // On failure the half-filled Entry is dropped and only the error goes back, so no caller sees a
  // partly read record.
  if (!s) return s.error();
  return e;
}

Result<Unit> read_one_unit(JsonReader& reader) {
  Unit u;
  const auto path = [&] { return reader.read_path(); };
  Status s = detail::read_struct(reader, "struct Unit", kUnitKeys, kUnitRequired, [&](std::size_t field) -> Status {
    switch (field) {
      case 0: return detail::assign(reader.read_string(), u.item_id);
      case 1: return detail::assign(read_item_kind_bytes(reader), u.kind);
      case 2: return detail::assign(reader.read_path(), u.source);
      case 3: return detail::read_optional(reader, u.destination, path);
      // The listing is nested in the unit, so this goes down to read_one_entry on the same reader.
      // read_backup uses the same path for its own entries.
      case 4: return detail::assign(read_entry(reader), u.entries);
      case 5: return detail::assign(read_bool_bytes(reader), u.whole_instance);
      default: return detail::read_optional(reader, u.game_dir, path);
    }
  });
  if (!s) return s.error();
  return u;
}

Result<Outcome> read_one_outcome(JsonReader& reader) {
  Outcome o;
  Status s = detail::read_struct(reader, "struct Outcome", kOutcomeKeys, kOutcomeRequired, [&](std::size_t field) -> Status {
    switch (field) {
      case 0: return detail::assign(reader.read_path(), o.source);
      case 1: return detail::read_optional(reader, o.destination, [&] { return reader.read_path(); });
      case 2: return detail::assign(read_bool_bytes(reader), o.success);
      default: return detail::assign(reader.read_string(), o.message);
    }
  });
  if (!s) return s.error();
  return o;
}

// ---- writing, shared by both forms ----

void write_entries(JsonWriter& w, const std::vector<Entry>& entries) {
  w.key("entries");
  w.begin_array();
  for (const Entry& e : entries) {
    w.begin_object();
    (void)write_pretty_path_field(w, "relative", e.relative);
    write_pretty_bool_field(w, "directory", e.directory);
    w.key("size");
    w.u64(e.size);
    write_optional_i64_field(w, "modified_ms", e.modified_ms);
    write_optional_text_field(w, "hash", e.hash);
    w.end_object();
  }
  w.end_array();
}

// Writes the value only, without a key: it is the whole text in write_compact and the value after
// the "plan" key in write_pretty. The style belongs to the writer, so both forms hold the same
// members in the same order.
void write_plan_object(JsonWriter& w, const Plan& plan) {
  w.begin_object();
  write_pretty_text_field(w, "id", plan.id);
  w.key("action");
  w.string(action_name(plan.action));
  w.key("units");
  w.begin_array();
  for (const Unit& u : plan.units) {
    w.begin_object();
    write_pretty_text_field(w, "item_id", u.item_id);
    write_item_kind_field(w, u.kind);
    (void)write_pretty_path_field(w, "source", u.source);
    (void)write_pretty_optional_path_field(w, "destination", u.destination);
    write_entries(w, u.entries);
    write_pretty_bool_field(w, "whole_instance", u.whole_instance);
    (void)write_pretty_optional_path_field(w, "game_dir", u.game_dir);
    w.end_object();
  }
  w.end_array();
  w.end_object();
}

}  // namespace

// The value is used as an index as it stands, so the argument must be one of the six enumerators;
// a plain number has to go through action_from_code first.
std::string_view action_name(Action action) { return kActionNames[static_cast<std::size_t>(action)]; }

std::optional<Action> action_from_code(int code) {
  // Both bounds are tested while the code is still an int, since a negative one would become a
  // huge index once cast. 5 gives Restore, while 6 and -1 give nullopt.
  if (code < 0 || code >= static_cast<int>(kActions.size())) return std::nullopt;
  return kActions[static_cast<std::size_t>(code)];
}

Result<Action> match_action_name(std::string_view name) {
  for (std::size_t i = 0; i < kActionNames.size(); ++i) {
    if (kActionNames[i] == name) return kActions[i];
  }
  return detail::unknown_variant(name, kActionNames);
}

Result<Action> read_action(JsonReader& reader) {
  return detail::read_variant<Action>(reader, "enum Action", match_action_name);
}

Result<std::vector<Entry>> read_entry(JsonReader& reader) {
  return detail::read_sequence<Entry>(reader, [&] { return read_one_entry(reader); });
}

Result<std::vector<Unit>> read_unit(JsonReader& reader) {
  return detail::read_sequence<Unit>(reader, [&] { return read_one_unit(reader); });
}

Result<std::vector<Outcome>> read_outcome(JsonReader& reader) {
  return detail::read_sequence<Outcome>(reader, [&] { return read_one_outcome(reader); });
}

Result<Plan> read_plan(JsonReader& reader) {
  Plan plan;
  Status s = detail::read_struct(reader, "struct Plan", kPlanKeys, kPlanRequired, [&](std::size_t field) -> Status {
    switch (field) {
      case 0: return detail::assign(reader.read_string(), plan.id);
      case 1: return detail::assign(read_action(reader), plan.action);
      default: return detail::assign(read_unit(reader), plan.units);
    }
  });
  if (!s) return s.error();
  return plan;
}

Result<Report> read_report(std::string_view bytes) {
  JsonReader reader(bytes);
  Report report;
  Status s = detail::read_struct(reader, "struct Report", kReportKeys, kReportRequired, [&](std::size_t field) -> Status {
    switch (field) {
      case 0: return detail::assign(read_plan(reader), report.plan);
      case 1: return detail::assign(read_outcome(reader), report.outcomes);
      default: return detail::assign(read_bool_bytes(reader), report.finished);
    }
  });
  if (!s) return s.error();
  // Runs only once the object has been read, so an error inside it is reported first. read_plan
  // has no such check because its value sits inside a larger text.
  if (Status end = reader.finish(); !end) return end.error();
  return report;
}

Result<Backup> read_backup(std::string_view bytes) {
  JsonReader reader(bytes);
  Backup backup;
  Status s = detail::read_struct(reader, "struct Backup", kBackupKeys, kBackupRequired, [&](std::size_t field) -> Status {
    switch (field) {
      case 0: return detail::assign(read_u32(reader), backup.format);
      case 1: return detail::assign(read_item_kind_bytes(reader), backup.kind);
      case 2: return detail::assign(reader.read_string(), backup.name);
      case 3: return detail::assign(read_entry(reader), backup.entries);
      default: return detail::assign(reader.read_path(), backup.source);
    }
  });
  if (!s) return s.error();
  if (Status end = reader.finish(); !end) return end.error();
  return backup;
}

// ---- writing ----

void write_pretty_text_field(JsonWriter& writer, std::string_view key, std::string_view value) {
  writer.key(key);
  writer.string(value);
}

Status write_pretty_path_field(JsonWriter& writer, std::string_view key, const std::filesystem::path& value) {
  return write_path_field(writer, key, value);
}

Status write_pretty_optional_path_field(JsonWriter& writer, std::string_view key,
                                        const std::optional<std::filesystem::path>& value) {
  return write_optional_path_field(writer, key, value);
}

void write_pretty_bool_field(JsonWriter& writer, std::string_view key, bool value) {
  write_bool_field(writer, key, value);
}

Result<std::string> write_compact(const Plan& plan) {
  JsonWriter w(JsonWriter::Style::Compact);
  write_plan_object(w, plan);
  // finish comes before take so that an error noted by the writer is returned instead of the text.
  if (Status s = w.finish(); !s) return s.error();
  return w.take();
}

Status write_pretty(const Report& report, const ByteSink& sink) {
  // The sink gets the bytes, so there is no take at the end and the Status from finish is the
  // whole result. A failure may come after part of the text has reached the sink, so the output
  // counts as complete only on success.
  JsonWriter w(JsonWriter::Style::Pretty, sink);
  w.begin_object();
  w.key("plan");
  write_plan_object(w, report.plan);
  w.key("outcomes");
  w.begin_array();
  for (const Outcome& o : report.outcomes) {
    w.begin_object();
    (void)write_pretty_path_field(w, "source", o.source);
    (void)write_pretty_optional_path_field(w, "destination", o.destination);
    write_pretty_bool_field(w, "success", o.success);
    write_pretty_text_field(w, "message", o.message);
    w.end_object();
  }
  w.end_array();
  write_pretty_bool_field(w, "finished", report.finished);
  w.end_object();
  return w.finish();
}

// Writes all five members that kBackupRequired demands, so that read_backup finds them; a new
// required key needs a line here too.
Status write_pretty(const Backup& backup, const ByteSink& sink) {
  JsonWriter w(JsonWriter::Style::Pretty, sink);
  w.begin_object();
  w.key("format");
  w.u64(backup.format);
  write_item_kind_field(w, backup.kind);
  write_pretty_text_field(w, "name", backup.name);
  write_entries(w, backup.entries);
  (void)write_pretty_path_field(w, "source", backup.source);
  w.end_object();
  return w.finish();
}

}  // namespace larkspan::records
