#pragma once
// The records of a file operation: the confirmed plan, its units and file listings, the outcome of each
// unit, the journal record, and the manifest of a backup folder; with their JSON forms.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/error.hpp"
#include "records/item.hpp"
#include "records/json_reader.hpp"
#include "records/json_writer.hpp"

namespace larkspan::records {

// The index (0 to 5) is how an action travels as a number.
enum class Action : uint8_t { Rename = 0, Copy = 1, Move = 2, Backup = 3, Recycle = 4, Restore = 5 };

inline constexpr std::array<Action, 6> kActions = {Action::Rename, Action::Copy,    Action::Move,
                                                   Action::Backup, Action::Recycle, Action::Restore};

// "Rename", "Copy", ...
std::string_view action_name(Action action);
std::optional<Action> action_from_code(int code);

// Journal and manifest files are read with this cap (32 MiB).
inline constexpr uint64_t kRecordFileCap = 33'554'432;

// One file or directory of a listing.
struct Entry {
  std::filesystem::path relative;  // empty for the listed source itself
  bool directory = false;
  uint64_t size = 0;  // 0 for a directory
  std::optional<int64_t> modified_ms;
  std::optional<std::string> hash;  // BLAKE3, 64 lower-case hex digits; absent for a directory

  bool operator==(const Entry&) const = default;
};

// One item of a plan.
struct Unit {
  std::string item_id;  // empty for a restore unit
  ItemKind kind = ItemKind::World;
  std::filesystem::path source;
  std::optional<std::filesystem::path> destination;  // absent for a recycle unit
  std::vector<Entry> entries;
  bool whole_instance = false;
  std::optional<std::filesystem::path> game_dir;

  bool operator==(const Unit&) const = default;
};

struct Plan {
  std::string id;  // "{ms}-{pid}-{counter}"; the journal file is named "{id}.json"
  Action action = Action::Rename;
  std::vector<Unit> units;

  bool operator==(const Plan&) const = default;
};

struct Outcome {
  std::filesystem::path source;
  std::optional<std::filesystem::path> destination;
  bool success = false;
  std::string message;

  bool operator==(const Outcome&) const = default;
};

// The journal record of one operation.
struct Report {
  Plan plan;
  std::vector<Outcome> outcomes;
  bool finished = false;

  bool operator==(const Report&) const = default;
};

// The manifest "larkspan-backup.json" of a backup folder.
struct Backup {
  uint32_t format = 1;
  ItemKind kind = ItemKind::World;
  std::string name;
  std::vector<Entry> entries;
  std::filesystem::path source;

  bool operator==(const Backup&) const = default;
};

// ---- reading ----

// The whole content of a journal file / a manifest file: exactly one value, white space around it.
Result<Report> read_report(std::string_view bytes);
Result<Backup> read_backup(std::string_view bytes);

// Readers positioned at the value named.
Result<Plan> read_plan(JsonReader& reader);                     // a report's "plan"
Result<std::vector<Unit>> read_unit(JsonReader& reader);        // a plan's "units"
Result<std::vector<Entry>> read_entry(JsonReader& reader);      // an "entries" value
Result<std::vector<Outcome>> read_outcome(JsonReader& reader);  // a report's "outcomes"
Result<Action> read_action(JsonReader& reader);
// Exact, case-sensitive match of the whole text; otherwise the unknown-variant error (no position).
Result<Action> match_action_name(std::string_view name);

// Scalar readers shared by the records above.
inline Result<bool> read_bool_bytes(JsonReader& reader) { return reader.read_bool(); }
inline Result<uint32_t> read_u32(JsonReader& reader) { return reader.read_u32(); }
inline Result<uint64_t> read_u64(JsonReader& reader) { return reader.read_u64(); }

// ---- writing ----

// The compact form of a plan (its length is what the plan check measures).
Result<std::string> write_compact(const Plan& plan);
// The pretty forms, streamed into the sink. Nothing is written after the closing brace.
Status write_pretty(const Report& report, const ByteSink& sink);
Status write_pretty(const Backup& backup, const ByteSink& sink);

// Member writers of the pretty form (they work for either style of writer).
void write_pretty_text_field(JsonWriter& writer, std::string_view key, std::string_view value);
Status write_pretty_path_field(JsonWriter& writer, std::string_view key, const std::filesystem::path& value);
Status write_pretty_optional_path_field(JsonWriter& writer, std::string_view key,
                                        const std::optional<std::filesystem::path>& value);
void write_pretty_bool_field(JsonWriter& writer, std::string_view key, bool value);

}  // namespace larkspan::records
