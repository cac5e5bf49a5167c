/*
 * Lets launch code be tested without starting a real program: it supplies fake processes, item
 * records and a real folder tree in a temporary place. A start request goes to RecordingStarter,
 * which keeps a copy and answers with the configured error or with a ScriptedProcess that never
 * reports an exit. LauncherLayout creates the folders and turns its path fields into items through
 * make_item. The records copy those fields as they stand, so the paths have to be canonical first,
 * which its constructor sees to.
 */
#pragma once
// Small on-disk layouts and stand-ins shared by the launcher and launch-script tests.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "paths/paths.hpp"
#include "platform/process_starter.hpp"
#include "records/item.hpp"
#include "records/settings.hpp"
#include "support/process_wait.hpp"
#include "support/temp_dir.hpp"

namespace larkspan::testing {

namespace fs = std::filesystem;

// A program that reports a scripted sequence of states, then keeps reporting the last one.
class ScriptedProcess final : public platform::StartedProcess {
 public:
  // Needs at least one state, because try_wait reads the front of the queue without a check.
  explicit ScriptedProcess(std::deque<Result<std::optional<uint32_t>>> states) : states_(std::move(states)) {}
  // With the states {nullopt, 0}, the first call removes and returns nullopt; the queue then has
  // size 1, so later calls return 0 without removing it.
  Result<std::optional<uint32_t>> try_wait() override {
    if (states_.size() > 1) {
      Result<std::optional<uint32_t>> next = states_.front();
      states_.pop_front();
      return next;
    }
    return states_.front();
  }

 private:
  std::deque<Result<std::optional<uint32_t>>> states_;
};

// Records every start instead of starting anything; answers with `failure` when set.
class RecordingStarter final : public platform::ProcessStarter {
 public:
  Result<std::unique_ptr<platform::StartedProcess>> start(const platform::ProcessSpec& request) override {
    // Recorded before the failure is looked at, so a refused start is listed too.
    starts.push_back(request);
    if (failure) {
      return *failure;
    }
    // The single state is an empty optional, so polling never yields an exit code.
    return std::unique_ptr<platform::StartedProcess>(
        std::make_unique<ScriptedProcess>(std::deque<Result<std::optional<uint32_t>>>{std::optional<uint32_t>()}));
  }

  std::vector<platform::ProcessSpec> starts;
  std::optional<Error> failure;
};

// Resolves links; fs::canonical throws when the folder does not exist.
inline fs::path canonical_temp(const TempDir& dir) { return fs::canonical(dir.path()); }

inline fs::path make_executable(const fs::path& path, const std::string& body) {
  fs::create_directories(path.parent_path());
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    // A failed open marks the test as failed but does not stop it: the caller still gets the path,
    // with no file behind it.
    ADD_FAILURE() << "cannot create " << path;
    return path;
  }
  std::fwrite(body.data(), 1, body.size(), file);
  std::fclose(file);
  // fopen creates the file without execute permission; replace sets the mode to exactly read,
  // write and execute for the owner, whatever the umask was.
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace);
  return path;
}

inline records::Item make_item(records::ItemKind kind, const fs::path& root, const fs::path& path,
                               std::optional<fs::path> game_dir = std::nullopt,
                               std::optional<std::string> version_id = std::nullopt) {
  records::Item item;
  item.kind = kind;
  // Kinds other than Version all get the "instance:" prefix.
  item.id = std::string(kind == records::ItemKind::Version ? "version:" : "instance:") + paths::compare_key(path);
  item.root = root;
  item.source = paths::compare_key(root);
  item.path = path;
  item.name = path.filename().string();
  item.folder = item.name;
  item.game_dir = std::move(game_dir);
  item.version_id = std::move(version_id);
  return item;
}

// A Minecraft root with one shared version, one isolated version and a custom game directory,
// plus a launcher folder: everything canonical, built fresh for each test.
struct LauncherLayout {
  // Must stay the first member: the initializers below run in declaration order and create their
  // folders through it, and it is destroyed last.
  TempDir dir;
  fs::path base = canonical_temp(dir);
  fs::path root = dir.mkdir("root");
  fs::path other_root = dir.mkdir("other-root");
  fs::path shared_version = dir.mkdir("root/versions/1.20.1-forge");
  fs::path isolated_version = dir.mkdir("root/versions/iso");
  fs::path other_version = dir.mkdir("other-root/versions/1.20.1-forge");
  fs::path custom_game_dir = dir.mkdir("games/modded");
  fs::path launcher_dir = dir.mkdir("PCL");
  fs::path launcher_exe = make_executable(launcher_dir / "Launcher.EXE", "#!/usr/bin/sh\nexit 0\n");

  LauncherLayout() {
    // The temp folder itself may sit below a link; everything after this point is canonical.
    root = fs::canonical(root);
    other_root = fs::canonical(other_root);
    shared_version = fs::canonical(shared_version);
    isolated_version = fs::canonical(isolated_version);
    other_version = fs::canonical(other_version);
    custom_game_dir = fs::canonical(custom_game_dir);
    launcher_dir = fs::canonical(launcher_dir);
    launcher_exe = fs::canonical(launcher_exe);
  }

  records::LauncherInstallation pcl2() const {
    return records::LauncherInstallation{
        "launcher-1", records::LauncherKind::Pcl2, launcher_exe, launcher_dir, root, std::nullopt, 1};
  }
  records::Item shared_version_item() const {
    return make_item(records::ItemKind::Version, root, shared_version, std::nullopt, "1.20.1-forge");
  }
  // Unlike the shared version, this one names its own folder as its game directory.
  records::Item isolated_version_item() const {
    return make_item(records::ItemKind::Version, root, isolated_version, isolated_version, "iso");
  }
  records::Item custom_instance_item() const {
    return make_item(records::ItemKind::Instance, root, custom_game_dir, custom_game_dir);
  }
};

}  // namespace larkspan::testing
