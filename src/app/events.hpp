#pragma once
// What the controller, the task threads and the image loader tell the interface thread. Texts are
// untranslated message keys, already filled; the interface translates them when it shows them.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/events_image_data.hpp"
#include "app/file_purpose.hpp"
#include "platform/channel.hpp"
#include "records/item.hpp"
#include "records/listed_items.hpp"
#include "records/operation.hpp"
#include "records/settings.hpp"
#include "space/space_tree.hpp"

namespace larkspan::app {

// Counts of the whole index, as the statistics line shows them.
struct IndexStats {
  uint64_t worlds = 0;
  uint64_t versions = 0;
  uint64_t game_directories = 0;  // instance items
  uint64_t world_bytes = 0;
  uint64_t resource_packs = 0;
  uint64_t mods = 0;
  uint64_t shader_packs = 0;
  uint64_t data_packs = 0;

  bool operator==(const IndexStats&) const = default;
};

namespace event {

struct SettingsChanged {
  records::Settings settings;
};
struct SettingsSaved {
  uint64_t request = 0;
};
struct ScriptDetected {
  std::string target;
  std::string message;
  std::optional<records::LaunchScript> script;
  uint64_t request = 0;
};
struct SourceAdded {
  std::filesystem::path directory;
  uint64_t generation = 0;
};
struct SpaceResult {
  space::SpaceTree tree;
  uint64_t generation = 0;
};
struct SpaceStatus {
  std::string text;
  uint64_t generation = 0;
};
struct ItemList {
  // Shared, not copied, on its way to the window and while the window shows it.
  records::ListedItems items;
  std::vector<records::Item> instance_items;
  std::vector<records::Item> version_items;
  uint64_t generation = 0;
  IndexStats stats;
};
// What a status text is to the user: the result of something they did, kept on show until they act
// again; a report of work running by itself (a refresh), shown while no result is on show; a step of
// the operation dialog's preview, which goes when the dialog closes; or a notice that stays until
// the user dismisses it.
enum class StatusKind { Result, Background, Preview, Notice };
struct Status {
  std::string text;
  StatusKind kind = StatusKind::Result;
};
struct Progress {
  std::string text;
  float fraction = 0;
};
struct TaskRunning {
  bool running = false;
};
struct IndexChanged {};
struct Issue {
  std::string text;
};
struct ItemDetails {
  std::optional<ImageData> preview;
  std::unique_ptr<records::Item> item;
};
struct FilePicked {
  std::filesystem::path path;
  FilePurpose purpose = FilePurpose::LauncherProgram;
};
struct LaunchersChanged {};
struct RefreshRequested {};
struct DuplicateResult {
  std::vector<records::Item> rows;
  std::string report;
};
struct ImageLoaded {
  std::string item_id;
  std::string icon_key;
  std::optional<ImageData> image;
};
struct PreviewReady {
  std::string fingerprint;
  std::unique_ptr<records::Plan> plan;
};
struct OperationMessage {
  std::string text;
  bool of_preview = false;  // the preview's failure, which belongs to the dialog
};
struct HistoryText {
  std::string text;
};
struct FolderPicked {
  std::filesystem::path path;
  uint8_t purpose = 0;
};
struct OperationReset {};

}  // namespace event

// The tags 0 to 21 are the variant indexes minus one; SettingsChanged comes first and has none.
using Event =
    std::variant<event::SettingsChanged, event::SettingsSaved, event::ScriptDetected, event::SourceAdded,
                 event::SpaceResult, event::SpaceStatus, event::ItemList, event::Status, event::Progress, event::TaskRunning,
                 event::IndexChanged, event::Issue, event::ItemDetails, event::FilePicked, event::LaunchersChanged,
                 event::RefreshRequested, event::DuplicateResult, event::ImageLoaded, event::PreviewReady,
                 event::OperationMessage, event::HistoryText, event::FolderPicked, event::OperationReset>;

static_assert(std::variant_size_v<Event> == 23);

using EventSender = platform::Sender<Event>;
using EventReceiver = platform::Receiver<Event>;

// Sends and ignores the outcome: the interface may be gone, and then nobody wants the event.
inline void send_event(const EventSender& events, Event event) { (void)events.send(std::move(event)); }

}  // namespace larkspan::app
