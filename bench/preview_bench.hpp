#pragma once
// The operation dialog's figures, offscreen with the software renderer, 1260 x 790: a Backup of 256
// worlds, each listed as a real world folder is (regions, entities, points of interest, the two
// dimensions, player data, statistics, advancements, maps: about 170 files and folders).
//   preview_256_ms=          the pump tick that applies the preview's answer (PreviewReady, then
//                            TaskRunning false, as the controller sends them) to the first drawn frame
//                            whose preview text holds the plan's description
//   preview_scroll_frame_ms= median time of one drawn frame while paging the preview down to its end
// Each is the median of kRounds openings of the dialog through the shell's own handlers.
// Included by ui_bench.cpp; runs its own QGuiApplication.

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "operations/plan_basics.hpp"
#include "paths/paths.hpp"
#include "records/operation.hpp"
#include "shell/event_pump.hpp"
#include "shell/frame_handlers.hpp"
#include "shell/operation_handlers.hpp"
#include "window/window_enums.hpp"
#include "window/window_loader.hpp"
#include "window_items.hpp"

namespace preview_bench {

constexpr int kWorlds = 256;
constexpr int kRounds = 5;

inline const std::filesystem::path kSaves = "/home/player/.minecraft/saves";
inline const std::filesystem::path kBackups = "/home/player/Backups/Minecraft";

inline std::string world_folder(int i) {
  static const char* const stems[] = {"New World",    "Survival",     "生存世界", "Creative build",
                                      "Hardcore run", "Skyblock 2.1", "空岛挑战", "Redstone lab"};
  return std::string(stems[i % std::size(stems)]) + " (" + std::to_string(i) + ")";
}

// The listing of one world folder as a snapshot holds it: the folder first, then its files and
// sub-folders, every file with a size, a time and a 64-digit hash.
inline std::vector<larkspan::records::Entry> world_entries(int world) {
  using larkspan::records::Entry;
  std::vector<Entry> entries;
  uint64_t seed = 0x9E3779B97F4A7C15ull * static_cast<uint64_t>(world + 1);
  const auto next = [&seed] {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return seed;
  };
  const auto hash = [&next] {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text(64, '0');
    for (char& c : text) c = kHex[next() & 0xF];
    return text;
  };
  const int64_t modified = 1765000000000LL + world * 60000LL;
  const auto folder = [&](const std::string& relative) { entries.push_back(Entry{relative, true, 0, modified, {}}); };
  const auto file = [&](const std::string& relative, uint64_t low, uint64_t high) {
    entries.push_back(Entry{relative, false, low + next() % (high - low), modified, hash()});
  };
  folder("");
  file("level.dat", 2000, 6000);
  file("level.dat_old", 2000, 6000);
  file("icon.png", 4000, 16000);
  const auto regions = [&](const std::string& dir, int count, uint64_t low, uint64_t high) {
    folder(dir);
    for (int n = 0; n < count; ++n) {
      file(dir + "/r." + std::to_string(n % 8 - 4) + "." + std::to_string(n / 8 - 3) + ".mca", low, high);
    }
  };
  regions("region", 40 + world % 17, 400000, 9000000);
  regions("entities", 36 + world % 11, 8000, 200000);
  regions("poi", 20 + world % 7, 4000, 60000);
  folder("DIM-1");
  regions("DIM-1/region", 6, 200000, 3000000);
  folder("DIM1");
  regions("DIM1/region", 4, 100000, 2000000);
  for (const char* dir : {"playerdata", "stats", "advancements"}) {
    folder(dir);
    for (int n = 0; n < 3; ++n) {
      const std::string digits = hash();
      const std::string uuid = digits.substr(0, 8) + "-" + digits.substr(8, 4) + "-" + digits.substr(12, 4) + "-" +
                               digits.substr(16, 4) + "-" + digits.substr(20, 12);
      file(std::string(dir) + "/" + uuid + (std::string(dir) == "playerdata" ? ".dat" : ".json"), 1000, 20000);
    }
  }
  folder("data");
  for (const char* name : {"raids.dat", "random_sequences.dat", "scoreboard.dat", "idcounts.dat"}) {
    file(std::string("data/") + name, 100, 4000);
  }
  for (int n = 0; n < 8 + world % 5; ++n) file("data/map_" + std::to_string(n) + ".dat", 1000, 9000);
  folder("datapacks");
  return entries;
}

inline std::vector<larkspan::records::Item> listed_worlds() {
  using namespace larkspan;
  std::vector<records::Item> items;
  for (int i = 0; i < kWorlds; ++i) {
    records::Item item;
    item.kind = records::ItemKind::World;
    item.folder = world_folder(i);
    item.name = item.folder;
    item.path = kSaves / item.folder;
    item.id = std::string(records::item_kind_index_text(item.kind)) + ":" + paths::compare_key(item.path);
    item.source = "/home/player/.minecraft";
    item.root = item.source;
    item.game_dir = item.source;
    items.push_back(std::move(item));
  }
  return items;
}

// The plan the controller answers the preview request with: one unit per ticked world, in list order.
inline std::unique_ptr<larkspan::records::Plan> backup_plan(const std::vector<std::string>& item_ids) {
  using namespace larkspan;
  auto plan = std::make_unique<records::Plan>();
  plan->id = operations::new_operation_id();
  plan->action = records::Action::Backup;
  for (std::size_t i = 0; i < item_ids.size(); ++i) {
    records::Unit unit;
    unit.item_id = item_ids[i];
    unit.kind = records::ItemKind::World;
    unit.source = kSaves / world_folder(static_cast<int>(i));
    unit.destination = kBackups / (world_folder(static_cast<int>(i)) + ".backup-" + plan->id);
    unit.entries = world_entries(static_cast<int>(i));
    unit.game_dir = "/home/player/.minecraft";
    plan->units.push_back(std::move(unit));
  }
  return plan;
}

inline double median(std::vector<double> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Round {
  double preview_ms = -1;
  double scroll_frame_ms = -1;
};

class DialogBench {
 public:
  DialogBench() : win_(text_, theme_) {
    using namespace larkspan::ui;
    loaded_ = load_main_window(win_, text_, theme_);
    if (!loaded_) return;
    window()->resize(1260, 790);
    window()->show();
    auto [commands, command_receiver] = larkspan::platform::make_channel<larkspan::app::Command>();
    auto [events, event_receiver] = larkspan::platform::make_channel<larkspan::app::Event>();
    commands_.emplace(std::move(command_receiver));
    events_.emplace(std::move(events));
    const shell::HandlerParts parts{&win_, &state_, commands, cancel_};
    shell::install_frame_handlers(win_, parts);
    shell::install_operation_handlers(win_, parts);
    pump_.emplace(shell::PumpParts{&win_, &state_, std::move(event_receiver), commands,
                                   [] { return shell::Clock::now(); }, [] {}, [] { return true; }});
    if (auto state = state_.try_borrow()) {
      (*state)->items = listed_worlds();
      const larkspan::records::ListedItems& items = (*state)->items;
      for (std::size_t row = 0; row < items.size(); ++row) (*state)->checked_ids.emplace(items.id(row));
    }
    window()->grabWindow();
  }

  bool loaded() const { return loaded_ != nullptr; }

  Round round() {
    using namespace larkspan;
    Round result;
    // The batch bar's "备份" with every world ticked, a target typed, "生成 / 更新预览" pressed.
    win_.open_operation_dialog(larkspan::ui::OperationAction::Backup, false);
    win_.set_operation_target_path(QString::fromStdString(kBackups.string()));
    win_.request_preview();
    std::optional<app::command::PreviewOperation> request = sent_preview();
    if (!request || request->request.item_ids.size() != kWorlds) return result;
    window()->grabWindow();

    auto plan = backup_plan(request->request.item_ids);
    const QString expected = QString::fromStdString(operations::describe_plan(*plan, text_.english()));
    (void)events_->send(app::event::PreviewReady{request->request.fingerprint, std::move(plan)});
    (void)events_->send(app::event::TaskRunning{false});
    const auto start = std::chrono::steady_clock::now();
    pump_->tick();
    window()->grabWindow();
    const double preview_ms = window_items::elapsed_ms(start);
    // The preview text on show (a closed dialog's may linger until it is deleted).
    QQuickItem* text = window_items::find_shown(window()->contentItem(), "previewText");
    if (text == nullptr || text->property("text").toString() != expected || !win_.operation_preview_ready()) {
      std::fprintf(stderr, "ui_bench: the preview text does not hold the plan's description\n");
      return result;
    }
    result.preview_ms = preview_ms;
    result.scroll_frame_ms = scroll_to_end();
    win_.cancel_or_close_operation();
    // The closed dialog's items go now: the next round must not find its old preview text.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    window()->grabWindow();
    return result;
  }

 private:
  QQuickWindow* window() const { return loaded_->window(); }

  std::optional<larkspan::app::command::PreviewOperation> sent_preview() {
    std::optional<larkspan::app::command::PreviewOperation> found;
    for (;;) {
      auto [status, command] = commands_->try_receive();
      if (status != larkspan::platform::ReceiveStatus::Value) break;
      if (auto* preview = std::get_if<larkspan::app::command::PreviewOperation>(&*command)) found = std::move(*preview);
    }
    return found;
  }

  // Pages the preview's scroll view down to the text's last line, one drawn frame per page.
  double scroll_to_end() {
    QQuickItem* area = window_items::find_named(window()->contentItem(), "previewArea");
    auto* flickable = area == nullptr ? nullptr : area->property("contentItem").value<QQuickItem*>();
    if (flickable == nullptr) return -1;
    const double page = flickable->height();
    const double end = flickable->property("contentHeight").toDouble() - page;
    std::vector<double> frames;
    for (double y = page; page > 0 && y < end + page; y += page) {
      flickable->setProperty("contentY", std::min(y, end));
      const auto frame = std::chrono::steady_clock::now();
      window()->grabWindow();
      frames.push_back(window_items::elapsed_ms(frame));
    }
    return median(frames);
  }

  larkspan::ui::TextGlobal text_;
  larkspan::ui::ThemeGlobal theme_;
  larkspan::ui::MainWindow win_;
  std::unique_ptr<larkspan::ui::LoadedWindow> loaded_;
  larkspan::ui::shell::UiStateCell state_;
  larkspan::app::SharedFlag cancel_ = std::make_shared<std::atomic<bool>>(false);
  std::optional<larkspan::app::CommandReceiver> commands_;
  std::optional<larkspan::app::EventSender> events_;
  std::optional<larkspan::ui::shell::EventPump> pump_;
};

// False when a figure could not be measured.
inline bool run() {
  int argc = 1;
  char name[] = "ui_bench";
  char* argv[] = {name, nullptr};
  QGuiApplication application(argc, argv);
  DialogBench bench;
  if (!bench.loaded()) {
    std::fprintf(stderr, "ui_bench: the window does not load\n");
    return false;
  }
  std::vector<double> previews;
  std::vector<double> frames;
  for (int i = 0; i < kRounds; ++i) {
    const Round round = bench.round();
    if (round.preview_ms < 0 || round.scroll_frame_ms < 0) return false;
    previews.push_back(round.preview_ms);
    frames.push_back(round.scroll_frame_ms);
  }
  std::printf("preview_256_ms=%.0f\n", median(previews));
  std::printf("preview_scroll_frame_ms=%.1f\n", median(frames));
  return true;
}

}  // namespace preview_bench
