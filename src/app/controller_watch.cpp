#include "app/controller_watch.hpp"

#include <algorithm>
#include <string>
#include <system_error>
#include <utility>

#include "app/controller_handlers.hpp"
#include "app/controller_state.hpp"
#include "paths/paths.hpp"

namespace larkspan::app {

namespace {

// The directory whose changes are the program's own, where its writes land: resolved, links
// included, since the platform watcher reports paths below the resolved roots.
std::vector<std::filesystem::path> own_directories(const Controller& c) {
  std::optional<std::filesystem::path> data_dir = c.data_dir();
  if (!data_dir) return {};
  std::error_code error;
  std::filesystem::path resolved = std::filesystem::canonical(*data_dir, error);
  if (error) resolved = std::filesystem::absolute(*data_dir, error).lexically_normal();
  if (error) return {};
  return {std::move(resolved)};
}

// The folders of the watch set that lie in no registered root.
std::vector<std::filesystem::path> unwatched_folders(const std::vector<std::filesystem::path>& set,
                                                     const std::vector<std::filesystem::path>& roots) {
  std::vector<std::string> root_keys;
  root_keys.reserve(roots.size());
  for (const std::filesystem::path& root : roots) root_keys.push_back(paths::compare_key(root));
  std::vector<std::filesystem::path> unwatched;
  for (const std::filesystem::path& path : set) {
    const std::string key = paths::compare_key(path);
    if (std::none_of(root_keys.begin(), root_keys.end(),
                     [&](const std::string& root) { return root == key || paths::is_inside(key, root); })) {
      unwatched.push_back(path);
    }
  }
  return unwatched;
}

}  // namespace

bool batch_needs_full_refresh(const std::vector<std::filesystem::path>& paths) {
  return watcher::needs_full_refresh(watcher::WatchBatch{paths, false});
}

WatchService WatchService::start(Controller& c) {
  WatchService service;
  Result<watcher::Watcher> started = watcher::start(watcher::kQuietPeriod, own_directories(c));
  if (!started) {
    c.send(event::Issue{"监控不可用，仍可手动刷新：" + started.error().message()});
    return service;
  }
  service.watcher_.emplace(std::move(*started));
  service.last_rebuild_ = watcher::Clock::now();
  return service;
}

Result<std::vector<std::filesystem::path>> WatchService::watch_set(Controller& c) const {
  std::vector<std::filesystem::path> set;
  if (!c.settings.watch_enabled) return set;
  auto instances = query_kind(c, records::ItemKind::Instance);
  if (!instances) return instances.error();
  for (const records::Source& source : c.settings.sources) set.push_back(source.path);
  for (const records::Item& instance : *instances) {
    if (instance.game_dir) set.push_back(*instance.game_dir);
  }
  std::vector<std::pair<std::string, std::filesystem::path>> keyed;
  keyed.reserve(set.size());
  for (std::filesystem::path& path : set) keyed.emplace_back(paths::compare_key(path), std::move(path));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  keyed.erase(std::unique(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
              keyed.end());
  set.clear();
  for (auto& [key, path] : keyed) set.push_back(std::move(path));
  return set;
}

void WatchService::discard(Controller& c, const Error& error) {
  c.send(event::Issue{"目录监控已暂停，可手动刷新：" + error.chain()});
  watcher_.reset();
}

void WatchService::service(Controller& c) {
  // Unwatched, changes pass unreported: the sizes the index holds stop agreeing with the disk.
  if (!watcher_) return c.size_trust->broken();
  Result<std::vector<std::filesystem::path>> set = watch_set(c);
  if (!set) {
    c.size_trust->broken();
    return discard(c, set.error());
  }
  std::vector<std::string> keys;
  keys.reserve(set->size());
  for (const std::filesystem::path& path : *set) keys.push_back(paths::compare_key(path));

  watch_retry_ = watch_retry_ || watcher_->needs_retry;
  const auto now = watcher::Clock::now();
  const bool retry_due = watch_retry_ && now - last_rebuild_ >= watcher::kRetryInterval;
  if (keys != watch_keys_ || retry_due) {
    const bool from_nothing = watcher_->roots.empty();
    Result<std::vector<std::string>> issues = watcher::rebuild(*watcher_, *set);
    if (!issues) {
      c.size_trust->broken();
      return discard(c, issues.error());
    }
    watch_retry_ = !issues->empty();
    last_rebuild_ = watcher::Clock::now();
    for (std::string& issue : *issues) c.send(event::Issue{std::move(issue)});
    watch_keys_ = std::move(keys);
    // What changed before this registration was seen by nobody.
    if (from_nothing) c.size_trust->broken();
  }
  // Nothing watched at all (watching switched off), a registered folder removed or replaced, or the
  // system's watch limit reached below some folder: changes may pass anywhere. A folder left unwatched
  // lets only its own pass.
  if (watcher_->roots.empty() || watcher_->needs_restart || watcher_->notifier->watch_limit_reached()) {
    c.size_trust->broken();
  } else {
    c.size_trust->unwatched(unwatched_folders(*set, watcher_->roots));
  }

  std::optional<watcher::WatchBatch> batch = watcher::poll(*watcher_);
  if (!batch) return;
  if (watcher::needs_full_refresh(*batch)) c.full_pending = true;
  c.pending_paths.insert(c.pending_paths.end(), std::make_move_iterator(batch->paths.begin()),
                         std::make_move_iterator(batch->paths.end()));
}

}  // namespace larkspan::app
