#pragma once
// The storage page's figure, offscreen with the software renderer, window 1260 x 790:
//   treemap_frame_ms=   median time from an action to the next drawn frame over an analysis tree of
//                       10,000 nodes: the tree arriving (the pump applies its SpaceResult), each
//                       drill into a folder and each step back up (the page's own tile callbacks)
//   treemap_show_ms= treemap_drill_ms= treemap_up_ms=   the same median per kind of step
//   treemap_tiles=      the most tiles one step showed
// Included by ui_bench.cpp; makes its own application object.

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQuickWindow>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench_timing.hpp"
#include "bench_window.hpp"
#include "shell/event_pump.hpp"
#include "shell/frame_handlers.hpp"
#include "shell/space_handlers.hpp"
#include "space/space_tree.hpp"
#include "window/space_models.hpp"
#include "window/window_enums.hpp"

namespace treemap_bench {

using namespace larkspan;

constexpr size_t kNodes = 10000;
constexpr int kRounds = 12;

// An analysis tree shaped like two real sources: a launcher folder with versions, libraries, an
// object store, worlds with their region files, mods, packs and logs; and a folder of instances, each
// with its own mods, config, worlds and logs. File sizes spread over several orders of magnitude.
class TreeMaker {
 public:
  space::SpaceTree make() {
    const uint64_t main = dir(0, "/home/player/.minecraft");
    const uint64_t versions = dir(main, "versions");
    for (int v = 0; v < 8; ++v) {
      const uint64_t version = dir(versions, "1.2" + std::to_string(v) + ".1");
      file(version, "client.jar", 20e6);
      file(version, "client.json", 50e3);
      const uint64_t natives = dir(version, "natives");
      for (int n = 0; n < 5; ++n) file(natives, "lib" + std::to_string(n) + ".so", 800e3);
    }
    const uint64_t libraries = dir(main, "libraries");
    for (int g = 0; g < 12; ++g) {
      const uint64_t group = dir(libraries, "group" + std::to_string(g));
      for (int a = 0; a < 5; ++a) {
        const uint64_t artifact = dir(group, "artifact" + std::to_string(a));
        const uint64_t version = dir(artifact, std::to_string(a + 1) + ".0");
        file(version, "artifact" + std::to_string(a) + ".jar", 400e3);
      }
    }
    const uint64_t objects = dir(dir(main, "assets"), "objects");
    for (int o = 0; o < 256; ++o) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02x", o);
      const uint64_t bucket = dir(objects, hex);
      for (int f = 0; f < 11; ++f) file(bucket, hex + std::to_string(f * 7919 % 10007), 30e3);
    }
    content(main, 6, 90);
    const uint64_t screenshots = dir(main, "screenshots");

    const uint64_t instances = dir(0, "/home/player/games/instances");
    for (int i = 0; i < 12; ++i) {
      const uint64_t instance = dir(dir(instances, "inst" + std::to_string(i)), ".minecraft");
      content(instance, 1 + i % 3, 30 + 7 * i);
    }
    // Screenshots make the count exact.
    for (int s = 0; tree_.nodes.size() < kNodes; ++s) file(screenshots, "shot-" + std::to_string(s) + ".png", 2e6);

    space::sum_totals(tree_);
    tree_.files = files_;
    return std::move(tree_);
  }

 private:
  // Worlds, mods, packs, config and logs of one game directory.
  void content(uint64_t game, int worlds, int mods) {
    const uint64_t saves = dir(game, "saves");
    for (int w = 0; w < worlds; ++w) {
      const uint64_t world = dir(saves, "World " + std::to_string(w + 1));
      file(world, "level.dat", 8e3);
      const int regions = 30 + static_cast<int>(random_() % 50);
      region(dir(world, "region"), regions);
      region(dir(dir(world, "DIM-1"), "region"), regions / 4);
      region(dir(dir(world, "DIM1"), "region"), regions / 5);
      const uint64_t players = dir(world, "playerdata");
      for (int p = 0; p < 4; ++p) file(players, "player" + std::to_string(p) + ".dat", 10e3);
      const uint64_t datapacks = dir(world, "datapacks");
      for (int d = 0; d < 3; ++d) file(datapacks, "pack" + std::to_string(d) + ".zip", 200e3);
    }
    const uint64_t mod_dir = dir(game, "mods");
    for (int m = 0; m < mods; ++m) file(mod_dir, "mod" + std::to_string(m) + ".jar", 1e6);
    const uint64_t packs = dir(game, "resourcepacks");
    for (int p = 0; p < 6; ++p) file(packs, "pack" + std::to_string(p) + ".zip", 20e6);
    const uint64_t shaders = dir(game, "shaderpacks");
    for (int s = 0; s < 3; ++s) file(shaders, "shader" + std::to_string(s) + ".zip", 5e6);
    const uint64_t config = dir(game, "config");
    for (int c = 0; c < mods / 2; ++c) file(config, "mod" + std::to_string(c) + ".toml", 4e3);
    const uint64_t logs = dir(game, "logs");
    for (int l = 0; l < 20; ++l) file(logs, "2024-05-" + std::to_string(l + 10) + ".log.gz", 60e3);
  }

  void region(uint64_t folder, int count) {
    for (int r = 0; r < count; ++r) {
      file(folder, "r." + std::to_string(r % 9 - 4) + "." + std::to_string(r / 9 - 4) + ".mca", 3e6);
    }
  }

  uint64_t dir(uint64_t parent, const std::string& name) { return add(parent, name, true, 0); }

  // A file around `typical` bytes: log-normally spread, from a tenth to ten times it and beyond.
  void file(uint64_t parent, const std::string& name, double typical) {
    add(parent, name, false, static_cast<uint64_t>(typical * std::exp(spread_(random_))));
    files_ += 1;
  }

  uint64_t add(uint64_t parent, const std::string& name, bool is_dir, uint64_t bytes) {
    const std::string path = parent == 0 ? name : paths_[parent] + "/" + name;
    const uint64_t node = space::add_node(tree_, path, parent, is_dir, {}, space::kMaxNodes, true);
    tree_.nodes[node].bytes = bytes;
    tree_.bytes[static_cast<size_t>(tree_.nodes[node].category)] += bytes;
    paths_.resize(tree_.nodes.size());
    paths_[node] = path;
    return node;
  }

  space::SpaceTree tree_ = space::new_tree(true);
  std::vector<std::string> paths_{std::string()};
  std::mt19937 random_{20240611};
  std::normal_distribution<double> spread_{0.0, 1.2};
  uint64_t files_ = 0;
};

// False when a figure could not be measured.
inline bool run() {
  int argc = 1;
  char name[] = "ui_bench";
  char* argv[] = {name, nullptr};
  QGuiApplication application(argc, argv);
  bench::BenchWindow shown;
  QQuickWindow* window = shown.window();
  if (window == nullptr) {
    std::fprintf(stderr, "ui_bench: the window does not load\n");
    return false;
  }
  ui::MainWindow& win = shown.win;

  ui::shell::UiStateCell state;
  auto [commands, command_receiver] = platform::make_channel<app::Command>();
  // Named apart: the lambdas below use the sender, and a structured binding cannot be captured.
  auto event_channel = platform::make_channel<app::Event>();
  platform::Sender<app::Event>& events = event_channel.first;
  auto& event_receiver = event_channel.second;
  ui::shell::install_space_handlers(win, ui::shell::HandlerParts{&win, &state, commands, {}});
  ui::shell::EventPump pump(ui::shell::PumpParts{&win, &state, std::move(event_receiver), commands,
                                                 [] { return ui::shell::Clock::now(); }, [] {}, [] { return true; }});
  win.set_current_page(ui::Page::Storage);
  QCoreApplication::processEvents();
  window->grabWindow();

  const space::SpaceTree tree = TreeMaker().make();
  std::vector<double> show, drill, up;
  size_t most_tiles = 0;
  const auto tile_rows = [&]() -> const std::vector<ui::SpaceTileRow>& {
    static const std::vector<ui::SpaceTileRow> none;
    const auto* model = dynamic_cast<const ui::SpaceTileModel*>(win.space_tiles());
    return model == nullptr ? none : model->rows();
  };
  // One step: the action, then the frame that shows its outcome.
  const auto step = [&](std::vector<double>& into, auto action) {
    const auto start = bench::Clock::now();
    action();
    window->grabWindow();
    into.push_back(bench::ms_since(start));
    most_tiles = std::max(most_tiles, tile_rows().size());
  };

  // The first round warms up and is not counted.
  for (int round = 0; round <= kRounds; ++round) {
    std::vector<double> discarded;
    const bool counted = round > 0;
    app::event::SpaceResult result{tree, (*state.try_borrow())->space_generation};
    step(counted ? show : discarded, [&] {
      (void)events.send(std::move(result));
      pump.tick();
    });
    // Down a different path each round: the round's n-th folder among the tiles, as deep as it goes.
    int depth = 0;
    for (; depth < 6; ++depth) {
      std::vector<int> folders;
      for (const ui::SpaceTileRow& row : tile_rows()) {
        if (row.drillable) folders.push_back(row.node);
      }
      if (folders.empty()) break;
      const int node = folders[static_cast<size_t>(round + depth) % folders.size()];
      step(counted ? drill : discarded, [&] { win.space_tile_action(node, ui::TileAction::Open); });
    }
    for (; depth > 0; --depth) step(counted ? up : discarded, [&] { win.space_tile_action(-1, ui::TileAction::Up); });
  }

  std::vector<double> all = show;
  all.insert(all.end(), drill.begin(), drill.end());
  all.insert(all.end(), up.begin(), up.end());
  std::printf("treemap_nodes=%zu treemap_tiles=%zu treemap_steps=%zu\n", tree.nodes.size(), most_tiles, all.size());
  std::printf("treemap_show_ms=%.1f treemap_drill_ms=%.1f treemap_up_ms=%.1f\n", bench::median(show),
              bench::median(drill), bench::median(up));
  std::printf("treemap_frame_ms=%.1f\n", bench::median(all));
  return !show.empty() && !drill.empty() && !up.empty();
}

}  // namespace treemap_bench
