#pragma once
// Everything the user configures, stored as one JSON document in the index.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/error.hpp"
#include "records/json_reader.hpp"

namespace larkspan::records {

enum class SourceKind : uint8_t { Root = 0, Custom = 1 };

// "Root", "Custom".
std::string_view source_kind_name(SourceKind kind);
// Shown to the user: "Minecraft 根目录", "自定义游戏目录".
std::string_view source_kind_label(SourceKind kind);

struct Source {
  std::filesystem::path path;  // resolved form from the link guard
  SourceKind kind = SourceKind::Root;
  // For a custom game directory: the Minecraft root its items take as their root.
  std::optional<std::filesystem::path> associated_root;

  bool operator==(const Source&) const = default;
};

enum class LauncherKind : uint8_t { Pcl2 = 0, Hmcl = 1, PclCe = 2 };

// "Pcl2", "Hmcl", "PclCe".
std::string_view launcher_kind_name(LauncherKind kind);
// Shown to the user: "PCL2", "HMCL", "PCL CE".
std::string_view launcher_kind_display_name(LauncherKind kind);

struct LauncherInstallation {
  std::string id;  // "launcher-{now_ms}" when first saved
  LauncherKind kind = LauncherKind::Pcl2;
  std::filesystem::path executable;
  std::filesystem::path working_dir;
  std::filesystem::path root;
  std::optional<std::filesystem::path> java;  // starts an HMCL JAR
  int64_t checked_ms = 0;

  bool operator==(const LauncherInstallation&) const = default;
};

struct LaunchScript {
  std::filesystem::path path;
  std::filesystem::path working_dir;

  bool operator==(const LaunchScript&) const = default;
};

// The binding of one item to one launcher installation.
struct LaunchMapping {
  std::string subject_id;
  std::string launcher_id;
  std::filesystem::path root;
  std::filesystem::path game_dir;
  std::string version_id;
  std::filesystem::path version_path;
  std::string source;  // "用户手动关联" for bindings the user makes
  std::optional<LaunchScript> script;

  bool operator==(const LaunchMapping&) const = default;
};

// A default-constructed value is the settings without a stored document: nothing registered, no default
// launcher, watching on, Chinese, dark.
struct Settings {
  std::vector<Source> sources;
  std::vector<LauncherInstallation> launchers;
  std::vector<LaunchMapping> mappings;
  std::optional<std::string> default_launcher;
  // Item id (or "instance:{key}") to launcher id. Written in the map's order; readers do not depend on it.
  std::map<std::string, std::string> instance_defaults;
  bool watch_enabled = true;
  bool english = false;
  bool light_theme = false;

  bool operator==(const Settings&) const = default;
};

// Reads the whole settings text; white space may follow the value, anything else is an error.
Result<Settings> read_settings(std::string_view text);
// The compact JSON text; fails only for a path that is not valid UTF-8.
Result<std::string> write_settings(const Settings& settings);

// Readers of the document's parts, each positioned at the value named.
Result<std::vector<Source>> read_source(JsonReader& reader);                               // `sources`
Result<std::vector<LauncherInstallation>> read_launcher_installation(JsonReader& reader);  // `launchers`
Result<std::vector<LaunchMapping>> read_launch_mapping(JsonReader& reader);                // `mappings`
Result<std::optional<LaunchScript>> read_launch_script(JsonReader& reader);                // a mapping's `script`
Result<SourceKind> read_source_kind(JsonReader& reader);
Result<LauncherKind> read_launcher_kind(JsonReader& reader);

}  // namespace larkspan::records
