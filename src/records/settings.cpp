/*
 * Reads the settings from JSON text and writes them back as compact JSON. read_settings makes the
 * JsonReader and passes it down: the list readers call a read_one_ function per element, and these
 * fill a local struct through read_struct, switching on the key's index. An error at any depth is
 * returned at once and the partly read value is dropped. write_settings walks the same tree by
 * hand with one JsonWriter, so a new member needs its key, its required flag, a case in the reader
 * and a line in the writer.
 */
#include "records/settings.hpp"

#include "records/item.hpp"
#include "records/json_writer.hpp"
#include "records/struct_reader.hpp"

namespace larkspan::records {
namespace {

// Indexed by the numeric value of SourceKind in source_kind_name, so the order must follow the
// enumerators. The same spellings stand in match_source_kind; a changed name must change in both,
// or written settings could not be read back.
constexpr std::array<std::string_view, 2> kSourceKindNames = {"Root", "Custom"};
constexpr std::array<std::string_view, 3> kLauncherKindNames = {"Pcl2", "Hmcl", "PclCe"};

constexpr std::array<std::string_view, 8> kSettingsKeys = {"sources",          "launchers",         "mappings",
                                                           "default_launcher", "instance_defaults", "watch_enabled",
                                                           "english",          "light_theme"};
// Only the three lists must be present; when one of the other five keys is missing, the member
// keeps the value a new Settings has.
constexpr std::array<bool, 8> kSettingsRequired = {true, true, true, false, false, false, false, false};

constexpr std::array<std::string_view, 3> kSourceKeys = {"path", "kind", "associated_root"};
constexpr std::array<bool, 3> kSourceRequired = {true, true, false};

constexpr std::array<std::string_view, 7> kLauncherKeys = {"id",   "kind", "executable", "working_dir",
                                                           "root", "java", "checked_ms"};
constexpr std::array<bool, 7> kLauncherRequired = {true, true, true, true, true, false, true};

constexpr std::array<std::string_view, 8> kMappingKeys = {"subject_id", "launcher_id",  "root",   "game_dir",
                                                          "version_id", "version_path", "source", "script"};
constexpr std::array<bool, 8> kMappingRequired = {true, true, true, true, true, true, true, false};

constexpr std::array<std::string_view, 2> kScriptKeys = {"path", "working_dir"};
// A script has both paths or fails to read; having no script is expressed by null or by leaving
// out the mapping's "script" key.
constexpr std::array<bool, 2> kScriptRequired = {true, true};

Result<SourceKind> match_source_kind(std::string_view name) {
  if (name == "Root") return SourceKind::Root;
  if (name == "Custom") return SourceKind::Custom;
  return detail::unknown_variant(name, kSourceKindNames);
}

// These are the stored spellings and case counts: "Pcl2" matches, while "PCL2", the display name,
// is an unknown variant.
Result<LauncherKind> match_launcher_kind(std::string_view name) {
  if (name == "Pcl2") return LauncherKind::Pcl2;
  if (name == "Hmcl") return LauncherKind::Hmcl;
  if (name == "PclCe") return LauncherKind::PclCe;
  return detail::unknown_variant(name, kLauncherKindNames);
}

Result<Source> read_one_source(JsonReader& reader) {
  Source source;
  Status s = detail::read_struct(reader, "struct Source", kSourceKeys, kSourceRequired, [&](std::size_t field) -> Status {
    switch (field) {
      case 0: return detail::assign(reader.read_path(), source.path);
      case 1: return detail::assign(read_source_kind(reader), source.kind);
      default: return detail::read_optional(reader, source.associated_root, [&] { return reader.read_path(); });
    }
  });
  if (!s) return s.error();
  return source;
}

Result<LauncherInstallation> read_one_launcher(JsonReader& reader) {
  LauncherInstallation l;
  Status s = detail::read_struct(reader, "struct LauncherInstallation", kLauncherKeys, kLauncherRequired,
                                 [&](std::size_t field) -> Status {
                                   switch (field) {
                                     case 0: return detail::assign(reader.read_string(), l.id);
                                     case 1: return detail::assign(read_launcher_kind(reader), l.kind);
                                     case 2: return detail::assign(reader.read_path(), l.executable);
                                     case 3: return detail::assign(reader.read_path(), l.working_dir);
                                     case 4: return detail::assign(reader.read_path(), l.root);
                                     case 5:
                                       return detail::read_optional(reader, l.java, [&] { return reader.read_path(); });
                                     // An index without its own case lands here, so a key added at
                                     // the end of kLauncherKeys would be read into checked_ms
                                     // until it gets one.
                                     default: return detail::assign(reader.read_i64(), l.checked_ms);
                                   }
                                 });
  if (!s) return s.error();
  return l;
}

// launcher_id is read as plain text and is not looked up among the launchers here, so a mapping
// may name one that is not in the list.
Result<LaunchMapping> read_one_mapping(JsonReader& reader) {
  LaunchMapping m;
  Status s = detail::read_struct(reader, "struct LaunchMapping", kMappingKeys, kMappingRequired,
                                 [&](std::size_t field) -> Status {
                                   switch (field) {
                                     case 0: return detail::assign(reader.read_string(), m.subject_id);
                                     case 1: return detail::assign(reader.read_string(), m.launcher_id);
                                     case 2: return detail::assign(reader.read_path(), m.root);
                                     case 3: return detail::assign(reader.read_path(), m.game_dir);
                                     case 4: return detail::assign(reader.read_string(), m.version_id);
                                     case 5: return detail::assign(reader.read_path(), m.version_path);
                                     case 6: return detail::assign(reader.read_string(), m.source);
                                     default: return detail::assign(read_launch_script(reader), m.script);
                                   }
                                 });
  if (!s) return s.error();
  return m;
}

// Reads an object with free keys, which is why it loops over next_key itself instead of using
// read_struct and a key table. It fills out in place; after an error out may hold some of the
// entries, and read_settings then drops the whole Settings.
Status read_instance_defaults(JsonReader& reader, std::map<std::string, std::string>& out) {
  if (auto s = reader.begin_object("a map"); !s) return s;
  // Cleared only after the object has opened, so that out ends up with just the entries of this
  // object.
  out.clear();
  for (;;) {
    auto key = reader.next_key();
    if (!key) return key.error();
    // There are two layers: a failed Result is an error in the text, while an empty optional
    // inside a good one is the end of the object.
    if (!key->has_value()) return {};
    auto value = reader.read_string();
    if (!value) return value.error();
    // A key given twice keeps its last value, as for any map.
    out[std::move(**key)] = std::move(*value);
  }
}

}  // namespace

// The kind must be a declared enumerator, since its value serves directly as the index; the same
// holds for launcher_kind_name.
std::string_view source_kind_name(SourceKind kind) { return kSourceKindNames[static_cast<std::size_t>(kind)]; }

// This label is not the stored name, which comes from source_kind_name. Any kind but Root gets the
// custom label, so a third kind would need its own branch.
std::string_view source_kind_label(SourceKind kind) {
  return kind == SourceKind::Root ? "Minecraft 根目录" : "自定义游戏目录";
}

std::string_view launcher_kind_name(LauncherKind kind) { return kLauncherKindNames[static_cast<std::size_t>(kind)]; }

std::string_view launcher_kind_display_name(LauncherKind kind) {
  switch (kind) {
    case LauncherKind::Pcl2: return "PCL2";
    case LauncherKind::Hmcl: return "HMCL";
    // Leaves the switch for the return below, so the function gives a value on every path. With no
    // default case, a compiler can warn about a new enumerator that has none of its own.
    case LauncherKind::PclCe: break;
  }
  return "PCL CE";
}

Result<SourceKind> read_source_kind(JsonReader& reader) {
  return detail::read_variant<SourceKind>(reader, "enum SourceKind", match_source_kind);
}

Result<LauncherKind> read_launcher_kind(JsonReader& reader) {
  return detail::read_variant<LauncherKind>(reader, "enum LauncherKind", match_launcher_kind);
}

Result<std::vector<Source>> read_source(JsonReader& reader) {
  return detail::read_sequence<Source>(reader, [&] { return read_one_source(reader); });
}

Result<std::vector<LauncherInstallation>> read_launcher_installation(JsonReader& reader) {
  return detail::read_sequence<LauncherInstallation>(reader, [&] { return read_one_launcher(reader); });
}

Result<std::vector<LaunchMapping>> read_launch_mapping(JsonReader& reader) {
  return detail::read_sequence<LaunchMapping>(reader, [&] { return read_one_mapping(reader); });
}

Result<std::optional<LaunchScript>> read_launch_script(JsonReader& reader) {
  // take_null consumes the value only if it is null; otherwise the object is still there for
  // read_struct below.
  auto is_null = reader.take_null();
  if (!is_null) return is_null.error();
  if (*is_null) return std::optional<LaunchScript>();
  LaunchScript script;
  Status s = detail::read_struct(reader, "struct LaunchScript", kScriptKeys, kScriptRequired,
                                 [&](std::size_t field) -> Status {
                                   if (field == 0) return detail::assign(reader.read_path(), script.path);
                                   return detail::assign(reader.read_path(), script.working_dir);
                                 });
  if (!s) return s.error();
  return std::optional<LaunchScript>(std::move(script));
}

Result<Settings> read_settings(std::string_view text) {
  JsonReader reader(text);
  Settings settings;
  Status s = detail::read_struct(reader, "struct Settings", kSettingsKeys, kSettingsRequired,
                                 [&](std::size_t field) -> Status {
                                   switch (field) {
                                     case 0: return detail::assign(read_source(reader), settings.sources);
                                     case 1:
                                       return detail::assign(read_launcher_installation(reader), settings.launchers);
                                     case 2: return detail::assign(read_launch_mapping(reader), settings.mappings);
                                     case 3:
                                       return detail::read_optional(reader, settings.default_launcher,
                                                                    [&] { return reader.read_string(); });
                                     case 4: return read_instance_defaults(reader, settings.instance_defaults);
                                     case 5: return detail::assign(read_bool(reader), settings.watch_enabled);
                                     case 6: return detail::assign(read_bool(reader), settings.english);
                                     default: return detail::assign(read_bool(reader), settings.light_theme);
                                   }
                                 });
  if (!s) return s.error();
  // The text must hold one value and nothing more, so this check follows the object; without it,
  // text behind the closing brace would go unnoticed.
  if (Status end = reader.finish(); !end) return end.error();
  return settings;
}

// Writes the members in the order of the key tables. Each w.key call must be followed by exactly
// one value, and every begin needs its end before finish.
Result<std::string> write_settings(const Settings& settings) {
  JsonWriter w(JsonWriter::Style::Compact);
  w.begin_object();
  w.key("sources");
  w.begin_array();
  for (const Source& source : settings.sources) {
    w.begin_object();
    (void)write_path_field(w, "path", source.path);
    w.key("kind");
    // Goes through the name table, whose spelling match_source_kind accepts; the label would not
    // read back.
    w.string(source_kind_name(source.kind));
    (void)write_optional_path_field(w, "associated_root", source.associated_root);
    w.end_object();
  }
  w.end_array();
  w.key("launchers");
  w.begin_array();
  for (const LauncherInstallation& l : settings.launchers) {
    w.begin_object();
    w.key("id");
    w.string(l.id);
    w.key("kind");
    w.string(launcher_kind_name(l.kind));
    (void)write_path_field(w, "executable", l.executable);
    (void)write_path_field(w, "working_dir", l.working_dir);
    (void)write_path_field(w, "root", l.root);
    (void)write_optional_path_field(w, "java", l.java);
    w.key("checked_ms");
    w.i64(l.checked_ms);
    w.end_object();
  }
  w.end_array();
  w.key("mappings");
  w.begin_array();
  for (const LaunchMapping& m : settings.mappings) {
    w.begin_object();
    w.key("subject_id");
    w.string(m.subject_id);
    w.key("launcher_id");
    w.string(m.launcher_id);
    (void)write_path_field(w, "root", m.root);
    (void)write_path_field(w, "game_dir", m.game_dir);
    w.key("version_id");
    w.string(m.version_id);
    (void)write_path_field(w, "version_path", m.version_path);
    w.key("source");
    w.string(m.source);
    w.key("script");
    if (m.script) {
      w.begin_object();
      (void)write_path_field(w, "path", m.script->path);
      (void)write_path_field(w, "working_dir", m.script->working_dir);
      w.end_object();
    } else {
      // The key is already written, so a mapping without a script still needs a value;
      // read_launch_script turns this null back into an empty optional.
      w.null();
    }
    w.end_object();
  }
  w.end_array();
  write_optional_text_field(w, "default_launcher", settings.default_launcher);
  w.key("instance_defaults");
  w.begin_object();
  // A std::map iterates in key order, so the order in which entries were added does not show in
  // the text. An empty map becomes an empty object.
  for (const auto& [key, value] : settings.instance_defaults) {
    w.key(key);
    w.string(value);
  }
  w.end_object();
  write_bool_field(w, "watch_enabled", settings.watch_enabled);
  write_bool_field(w, "english", settings.english);
  write_bool_field(w, "light_theme", settings.light_theme);
  w.end_object();
  // An error noted while writing comes out here, before take hands over the text.
  if (Status s = w.finish(); !s) return s.error();
  return w.take();
}

}  // namespace larkspan::records
