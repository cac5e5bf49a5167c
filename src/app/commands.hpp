#pragma once
// What the interface (and the file-operation task, and the controller itself) asks of the controller
// thread: 32 commands, handled one at a time in the order they arrive.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/file_purpose.hpp"
#include "app/task_guard.hpp"
#include "operations/plan_builder.hpp"
#include "platform/channel.hpp"
#include "records/operation.hpp"
#include "records/settings.hpp"

namespace larkspan::app {

// The item-list query of a content page.
struct ItemQuery {
  std::string text;
  std::optional<std::string> game_dir;
  std::optional<std::string> source;
  std::optional<std::string> tag;
  bool favorites_only = false;
  bool recent_only = false;
  uint8_t sort = 0;    // 0 to 6, the list orders; anything else orders by name
  uint8_t kind = 255;  // 0 to 6 one item kind; anything else every kind

  bool operator==(const ItemQuery&) const = default;
};

// The operation dialog's request for a preview.
struct OperationRequest {
  records::Action action = records::Action::Copy;
  uint8_t conflict = 0;  // 0 stops at a name clash; any other value adds a number
  operations::VersionScope scope = operations::VersionScope::JsonAndJar;
  std::vector<std::string> item_ids;
  std::filesystem::path target;  // empty when the action has none
  std::string new_name;
  std::filesystem::path restore_source;
  std::string fingerprint;
};

// The action the dialog's number stands for: 0 to 4 as they are, anything else a restore.
records::Action action_from_dialog(int64_t number);

namespace command {

struct ReloadItems {
  uint64_t generation = 0;
  ItemQuery query;
};
struct Refresh {};
struct RefreshChanged {
  std::vector<std::filesystem::path> paths;
};
struct RefreshAndAnalyze {
  uint64_t request = 0;
  std::filesystem::path directory;
};
struct SaveAnnotations {
  std::string item_id;
  bool favorite = false;
  std::vector<std::string> tags;
};
struct SetWatching {
  bool enabled = true;
};
struct SaveAppearance {
  bool english = false;
  bool light_theme = false;
  uint64_t request = 0;
};
struct AnalyzeSpace {
  uint64_t request = 0;
  std::vector<std::filesystem::path> roots;
};
struct FindDuplicates {};
struct AddSource {
  records::SourceKind kind = records::SourceKind::Root;
  std::optional<std::filesystem::path> associated_root;
};
struct RemoveSource {
  std::string path_text;
};
struct SaveLauncher {
  records::LauncherInstallation installation;
};
struct RemoveLauncher {
  std::string launcher_id;
};
struct SaveBinding {
  std::optional<records::LaunchScript> script;
  std::string subject_id;
  std::string launcher_id;
  std::string version_id;
  std::filesystem::path game_dir;
};
struct ClearBinding {
  std::string subject_id;
};
struct SetDefaultLauncher {
  std::string launcher_id;
};
struct OpenLauncher {
  std::string item_id;
  std::string launcher_id;
};
struct RunLaunchScript {
  std::string item_id;
  std::string launcher_id;
};
struct RevealItem {
  std::string item_id;
};
struct RevealPath {
  std::filesystem::path path;
};
struct ExportLicences {};
struct DetectLaunchScript {
  uint64_t request = 0;
  std::string item_id;
  std::string launcher_id;
  std::string version_id;
  std::filesystem::path game_dir;
  std::string target_key;
};
struct CopyToClipboard {
  std::string text;
};
struct ShowItem {
  std::string item_id;
};
struct PickFile {
  FilePurpose purpose = FilePurpose::LauncherProgram;  // a value outside the list is refused
  // The kind chosen in the launcher dialog when the button was pressed: it decides which program
  // files the chooser offers first.
  records::LauncherKind launcher_kind = records::LauncherKind::Pcl2;
};
struct PreviewOperation {
  OperationRequest request;
};
// The plan and the report are held by value: a command always carries them.
struct ExecuteOperation {
  records::Plan plan;
};
struct OperationFinished {
  records::Report report;
  TaskGuard guard;
};
struct OperationFailed {
  std::vector<std::filesystem::path> affected;
  std::string message;
  TaskGuard guard;
};
struct LoadHistory {};
struct OpenHistoryFolder {};
struct PickFolder {
  uint32_t purpose = 0;  // 0 the target parent, 1 the backup to restore from; other values are refused
};

}  // namespace command

// The variant index is the command's tag, 0 to 31.
using Command =
    std::variant<command::ReloadItems, command::Refresh, command::RefreshChanged, command::RefreshAndAnalyze,
                 command::SaveAnnotations, command::SetWatching, command::SaveAppearance, command::AnalyzeSpace,
                 command::FindDuplicates, command::AddSource, command::RemoveSource, command::SaveLauncher,
                 command::RemoveLauncher, command::SaveBinding, command::ClearBinding, command::SetDefaultLauncher,
                 command::OpenLauncher, command::RunLaunchScript, command::RevealItem, command::RevealPath,
                 command::ExportLicences, command::DetectLaunchScript, command::CopyToClipboard, command::ShowItem,
                 command::PickFile, command::PreviewOperation, command::ExecuteOperation, command::OperationFinished,
                 command::OperationFailed, command::LoadHistory, command::OpenHistoryFolder, command::PickFolder>;

static_assert(std::variant_size_v<Command> == 32);

using CommandSender = platform::Sender<Command>;
using CommandReceiver = platform::Receiver<Command>;

}  // namespace larkspan::app
