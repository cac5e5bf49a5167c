#pragma once
// A small game layout built at test time: a Minecraft root, a custom game directory, a data
// directory and a backup folder outside both, with the context and run services the operations use.

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "operations/context.hpp"
#include "operations/services.hpp"
#include "platform/fileops_fault.hpp"
#include "records/item.hpp"
#include "records/settings.hpp"
#include "support/folder_names.hpp"
#include "support/temp_dir.hpp"

namespace larkspan::testing {

namespace fs = std::filesystem;

struct GameLayout {
  TempDir temp;
  fs::path root;     // a registered Minecraft root
  fs::path game;     // a registered custom game directory
  fs::path data;     // the program's data directory
  fs::path outside;  // a folder outside every registered directory (backup target)
  fs::path trash;    // where the test recycle step puts things
  records::Settings settings;
  int recycled = 0;

  GameLayout() {
    root = temp.mkdir("mc");
    temp.mkdir("mc/versions");
    temp.mkdir("mc/saves");
    temp.mkdir("mc/mods");
    game = temp.mkdir("custom");
    for (const char* c : {"saves", "mods", "resourcepacks", "shaderpacks"}) temp.mkdir(fs::path("custom") / c);
    data = temp.mkdir("data");
    outside = temp.mkdir("backups");
    trash = temp.mkdir("trash");
    settings.sources.push_back(records::Source{root, records::SourceKind::Root, std::nullopt});
    settings.sources.push_back(records::Source{game, records::SourceKind::Custom, root});
  }

  operations::OperationContext context(const std::vector<records::Item>& instances = {}) const {
    auto c = operations::load_context(settings, instances, data, std::nullopt);
    if (!c) throw std::runtime_error(c.error().chain());
    return std::move(c).value();
  }

  // The root's own game directory counts as registered through the instance list.
  records::Item item(records::ItemKind kind, const fs::path& path, std::optional<fs::path> game_dir = std::nullopt) const {
    records::Item it;
    it.kind = kind;
    it.path = path;
    it.id = std::string(records::item_kind_index_text(kind)) + ":" + path.string();
    it.game_dir = game_dir ? game_dir : std::optional<fs::path>(game);
    return it;
  }

  // Lock step that locks nothing; recycle step that renames into `trash`.
  operations::RunServices services() {
    operations::RunServices s;
    s.lock_worlds = [](const std::vector<records::Unit>&) -> Result<operations::WorldLocks> {
      return operations::WorldLocks{};
    };
    s.move_to_recycle_bin = [this](const fs::path& path, const std::atomic<bool>& cancel) -> Result<operations::Recycled> {
      if (cancel.load()) return Error("操作已取消，未删除");
      if (platform::fault_due(platform::FaultStep::Trash)) return Error("trash refused");
      const fs::path target = trash / std::to_string(recycled++);
      std::error_code ec;
      fs::rename(path, target, ec);
      if (ec) return Error("recycle failed: " + ec.message());
      return operations::Recycled{target, {}};
    };
    return s;
  }
};

// Every regular file below `dir` (or `dir` itself when it is a file) with its bytes, by relative path.
inline std::map<std::string, std::string> tree_bytes(const fs::path& dir) {
  std::map<std::string, std::string> out;
  if (fs::is_regular_file(fs::symlink_status(dir))) {
    out[""] = read_file(dir);
    return out;
  }
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
    const std::string rel = fs::relative(it->path(), dir).string();
    if (it->is_directory()) {
      out[rel + "/"] = "";
    } else {
      out[rel] = read_file(it->path());
    }
  }
  return out;
}

}  // namespace larkspan::testing
