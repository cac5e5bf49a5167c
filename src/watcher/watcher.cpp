/*
 * Turns raw change notifications into settled batches of paths. The platform handler pushes into a
 * bounded channel, poll_at drains it into a map of pending paths, and a batch leaves once changes
 * pause or have waited too long. Whatever cannot be tracked path by path, such as an overflow, a
 * watcher error or a replaced root, becomes a full refresh instead. A watcher from start has no
 * roots until rebuild registers them, and rebuild is also what clears the restart and retry flags
 * set while polling.
 */
#include "watcher/watcher.hpp"

#include <algorithm>

#include "content/metadata_fs.hpp"
#include "paths/paths.hpp"

namespace larkspan::watcher {

namespace {

// Keeps the first time and moves the last one, because poll_at measures the longest delay from the
// first change and the quiet period from the latest.
void note_change(Watcher& watcher, Clock::time_point now) {
  if (!watcher.first_change) watcher.first_change = now;
  watcher.last_change = now;
}

// The restart flag makes the next rebuild register again even when the roots are unchanged, and
// the retry flag pauses the identity checks until then.
void restart_needed(Watcher& watcher, Clock::time_point now) {
  watcher.needs_restart = true;
  watcher.full_refresh = true;
  watcher.needs_retry = true;
  note_change(watcher, now);
}

// Comparing by position is enough because both lists come out of rebuild in comparison key order.
// A root that failed to register is absent from the stored list, so the sizes differ and the next
// rebuild tries it again.
bool same_roots(const std::vector<std::filesystem::path>& a, const std::vector<std::filesystem::path>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].lexically_normal() != b[i].lexically_normal()) return false;
  }
  return true;
}

// Bytes outside A to Z stay as they are, so UTF-8 names pass through unharmed and the result does
// not depend on the locale.
std::string ascii_lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string file_name_of(const std::filesystem::path& path) { return path.filename().native(); }

// The nearest place of the path that exists, read without following a link; nothing when a place
// cannot be read for any reason but absence, or no parent is left.
std::optional<std::filesystem::path> nearest_existing(std::filesystem::path place) {
  for (;;) {
    Result<platform::FileStat> stat = content::stat_no_follow(place);
    if (stat) return place;
    if (!content::is_not_found(stat.error())) return std::nullopt;
    // With only /a present, /a/b/c is tried first, then /a/b, then /a, which is returned. The file
    // system root is its own parent, which ends the climb.
    std::filesystem::path parent = place.parent_path();
    if (parent.empty() || parent == place) return std::nullopt;
    place = std::move(parent);
  }
}

// Files a path under its comparison key if it lies within a root and outside the ignored
// directories. Repeated events for one path therefore take a single entry, and the latest spelling
// wins.
void map_path(Watcher& watcher, const std::filesystem::path& path, bool removal, Clock::time_point now) {
  if (std::none_of(watcher.roots.begin(), watcher.roots.end(),
                   [&](const std::filesystem::path& root) { return is_within(root, path); })) {
    return;
  }
  if (std::any_of(watcher.ignored.begin(), watcher.ignored.end(),
                  [&](const std::filesystem::path& dir) { return is_within(dir, path); })) {
    return;
  }
  const std::string key = paths::compare_key(path);
  // When a root itself is removed, its registration is no longer useful even if a directory of the
  // same name returns, so a new registration is requested.
  if (removal && std::any_of(watcher.roots.begin(), watcher.roots.end(),
                             [&](const std::filesystem::path& root) { return paths::compare_key(root) == key; })) {
    watcher.needs_restart = true;
    watcher.full_refresh = true;
    watcher.needs_retry = true;
  }
  // A deleted path can no longer be checked itself, so the link guard is applied to its closest
  // surviving ancestor.
  std::optional<std::filesystem::path> existing = nearest_existing(path);
  if (!existing || !paths::guard_no_links(*existing)) return;
  // At the limit of 8192 entries a new key is replaced by a full refresh, while a key already held
  // can still be updated.
  if (watcher.pending.size() >= kMaxPendingPaths && !watcher.pending.contains(key)) {
    watcher.full_refresh = true;
  } else {
    watcher.pending[key] = path;
  }
  note_change(watcher, now);
}

}  // namespace

void on_event(const platform::Sender<platform::WatchNotification>& sender, std::atomic<bool>& overflowed,
              platform::WatchNotification notification) {
  // The flag is the only trace of a dropped notification; poll_at later turns it into a full
  // refresh.
  if (sender.try_send(std::move(notification)) == platform::TrySendError::Full) overflowed.store(true);
}

Result<Notifier> create(const std::vector<std::filesystem::path>& ignored) {
  auto [sender, receiver] = platform::make_channel<platform::WatchNotification>(kNotificationCapacity);
  // Shared because the handler and the watcher both use the flag and neither has to outlive the
  // other.
  auto overflowed = std::make_shared<std::atomic<bool>>(false);
  Result<std::unique_ptr<platform::ChangeWatcher>> watcher = platform::ChangeWatcher::create(
      [sender = std::move(sender), overflowed](platform::WatchNotification notification) {
        on_event(sender, *overflowed, std::move(notification));
      },
      ignored);
  if (!watcher) return watcher.error();
  return Notifier{std::move(*watcher), std::move(receiver), std::move(overflowed)};
}

Result<Watcher> start(Clock::duration quiet_period, std::vector<std::filesystem::path> ignored) {
  Result<Notifier> notifier = create(ignored);
  if (!notifier) return notifier.error();
  Watcher watcher;
  watcher.notifier = std::move(notifier->watcher);
  watcher.events.emplace(std::move(notifier->events));
  watcher.overflowed = std::move(notifier->overflowed);
  watcher.quiet_period = quiet_period;
  watcher.last_identity_check = Clock::now();
  watcher.ignored = std::move(ignored);
  return watcher;
}

// Reduces the watch set to guarded, distinct, outermost directories and registers them with a
// fresh platform watcher, which replaces the current one only after the registrations have been
// tried. A directory that cannot be used becomes an issue text and does not stop the others.
Result<std::vector<std::string>> rebuild(Watcher& watcher, const std::vector<std::filesystem::path>& watch_set) {
  // Read now because the flag is overwritten before the choice about a refresh is made further
  // down.
  const bool retry_at_start = watcher.needs_retry;
  std::vector<std::string> issues;
  std::map<std::string, std::filesystem::path> canonical;
  for (const std::filesystem::path& path : watch_set) {
    Result<std::filesystem::path> guarded = paths::guard_no_links(path);
    if (!guarded) {
      issues.push_back("无法监控 " + paths::display_text(path) + "：" + guarded.error().message());
      continue;
    }
    Result<platform::FileStat> stat = content::stat_no_follow(*guarded);
    if (!stat || stat->type != platform::EntryType::Directory) {
      issues.push_back("监控目录不是文件夹：" + paths::display_text(path));
      continue;
    }
    canonical[paths::compare_key(*guarded)] = *guarded;
  }
  std::vector<std::filesystem::path> roots;
  // A parent's key is a prefix of its children's keys and sorts before them, so one pass is
  // enough: given /g and /g/mods, /g is kept first and /g/mods is then dropped as already covered.
  for (const auto& entry : canonical) {
    const std::filesystem::path& path = entry.second;
    if (std::none_of(roots.begin(), roots.end(),
                     [&](const std::filesystem::path& kept) { return is_within(kept, path); })) {
      roots.push_back(path);
    }
  }
  // Set before the early return below, so that unusable directories are retried even when the
  // registrations stay as they are.
  watcher.needs_retry = !issues.empty();
  if (same_roots(roots, watcher.roots) && !watcher.needs_restart) return issues;

  Result<Notifier> notifier = create(watcher.ignored);
  if (!notifier) return notifier.error();
  std::vector<std::filesystem::path> registered;
  for (const std::filesystem::path& root : roots) {
    Status watched = notifier->watcher->watch_recursive(root);
    if (watched) {
      registered.push_back(root);
    } else if (notifier->watcher->watch_limit_reached()) {
      // Partly watched: kept as registered so that the limit does not turn every retry into a
      // re-registration and a full refresh; reported once.
      issues.push_back("监控不可用，仍可手动刷新：" + watched.error().message());
      registered.push_back(root);
    } else {
      issues.push_back("无法监控 " + paths::display_text(root) + "：" + watched.error().message());
    }
  }
  const bool had_roots = !watcher.roots.empty();
  watcher.notifier = std::move(notifier->watcher);
  watcher.events.emplace(std::move(notifier->events));
  watcher.overflowed = std::move(notifier->overflowed);
  watcher.roots = std::move(registered);

  // A root whose identity cannot be read gets no entry; poll_at reports it as changed as soon as
  // an identity can be read.
  watcher.identities.clear();
  for (const std::filesystem::path& root : watcher.roots) {
    if (std::optional<FileIdentity> identity = file_identity(root))
      watcher.identities[paths::compare_key(root)] = *identity;
  }
  watcher.pending.clear();

  const Clock::time_point now = Clock::now();
  watcher.first_change.reset();
  watcher.last_change.reset();
  // A first registration without an earlier failure asks for no refresh. Otherwise changes may
  // have been missed in the gap, and the cleared pending paths are covered by a full refresh if a
  // root is left.
  if (!had_roots && !retry_at_start) {
    watcher.full_refresh = false;
  } else {
    watcher.full_refresh = !watcher.roots.empty();
    if (watcher.full_refresh) note_change(watcher, now);
  }
  // A limit that was reached is reported, but retrying would only hit it again.
  const bool limit_only = std::all_of(issues.begin(), issues.end(), [](const std::string& issue) {
    return issue.starts_with("监控不可用，仍可手动刷新：");
  });
  watcher.needs_retry = !issues.empty() && !limit_only;
  watcher.needs_restart = false;
  watcher.last_identity_check = now;
  return issues;
}

std::optional<WatchBatch> poll_at(Watcher& watcher, Clock::time_point now) {
  if (!watcher.needs_retry && now - watcher.last_identity_check >= kIdentityCheckInterval) {
    watcher.last_identity_check = now;
    for (const std::filesystem::path& root : watcher.roots) {
      const std::optional<FileIdentity> current = file_identity(root);
      auto stored = watcher.identities.find(paths::compare_key(root));
      // A root counts as changed when its identity appeared, vanished or differs from the stored
      // one. The first such root is enough, since a restart covers all roots.
      const bool changed = stored == watcher.identities.end() ? current.has_value()
                                                              : (!current || !(*current == stored->second));
      if (changed) {
        restart_needed(watcher, now);
        break;
      }
    }
  }
  // Reading and clearing in one step means an overflow that happens right afterwards sets the flag
  // again and is seen by the next poll.
  if (watcher.overflowed && watcher.overflowed->exchange(false)) {
    watcher.full_refresh = true;
    note_change(watcher, now);
  }
  if (watcher.events) {
    // The bound keeps a steady stream of events from holding the caller here; what is left waits
    // for the next poll.
    for (std::size_t i = 0; i < kNotificationCapacity; ++i) {
      auto [status, notification] = watcher.events->try_receive();
      if (status != platform::ReceiveStatus::Value) break;
      if (std::holds_alternative<Error>(*notification)) {
        restart_needed(watcher, now);
        continue;
      }
      const auto& notice = std::get<platform::ChangeNotice>(*notification);
      if (notice.kind == platform::ChangeKind::Access) continue;
      if (notice.rescan) {
        watcher.full_refresh = true;
        note_change(watcher, now);
      }
      for (const std::filesystem::path& path : notice.paths) {
        map_path(watcher, path, notice.kind == platform::ChangeKind::Remove, now);
      }
    }
  }
  if (!watcher.first_change) return std::nullopt;
  // With the 900 ms quiet period, changes arriving every 500 ms never become quiet, so the batch
  // goes out three seconds after the first of them.
  const bool quiet = watcher.last_change && now - *watcher.last_change >= watcher.quiet_period;
  const bool overdue = now - *watcher.first_change >= kMaxBatchDelay;
  if (!quiet && !overdue) return std::nullopt;
  WatchBatch batch;
  batch.full_refresh = watcher.full_refresh;
  batch.paths.reserve(watcher.pending.size());
  // Only the paths are moved out; the keys stay in place to give the batch its order until the map
  // is cleared.
  for (auto& [key, path] : watcher.pending) batch.paths.push_back(std::move(path));
  watcher.pending.clear();
  watcher.full_refresh = false;
  watcher.first_change.reset();
  watcher.last_change.reset();
  return batch;
}

std::optional<WatchBatch> poll(Watcher& watcher) { return poll_at(watcher, Clock::now()); }

std::optional<FileIdentity> file_identity(const std::filesystem::path& path) {
  Result<std::filesystem::path> guarded = paths::guard_no_links(path);
  if (!guarded) return std::nullopt;
  Result<platform::DirHandle> handle = paths::open_dir_checked(*guarded);
  if (!handle) return std::nullopt;
  // Asking the open handle rather than the path ties the numbers to the directory that was opened,
  // even if the name is reused meanwhile.
  Result<platform::FileStat> stat = handle->stat_self();
  if (!stat) return std::nullopt;
  return FileIdentity{stat->dev, stat->ino};
}

bool is_within(const std::filesystem::path& root, const std::filesystem::path& path) {
  std::string root_key = paths::compare_key(root);
  while (!root_key.empty() && root_key.back() == '/') root_key.pop_back();
  const std::string key = paths::compare_key(path);
  if (!key.starts_with(root_key)) return false;
  // The separator test keeps siblings apart: /games/mc2 starts with /games/mc, but its next
  // character is 2. A root of / is trimmed to an empty key, so the first slash of an absolute path
  // passes the test.
  return key.size() == root_key.size() || key[root_key.size()] == '/';
}

bool needs_full_refresh(const WatchBatch& batch) {
  if (batch.full_refresh) return true;
  for (const std::filesystem::path& path : batch.paths) {
    const std::string name = ascii_lower(file_name_of(path));
    if (name == "launcher_profiles.json") return true;
    const std::size_t dot = name.rfind('.');
    // The last dot decides, so 1.20.1.json counts as JSON, while a file named just .json does not.
    const bool json = dot != std::string::npos && dot != 0 && name.substr(dot + 1) == "json";
    // For versions/1.20.1/1.20.1.json the grandparent is versions and the batch needs a full
    // refresh; a JSON file placed directly in versions does not match.
    if (json && ascii_lower(file_name_of(path.parent_path().parent_path())) == "versions") return true;
  }
  return false;
}

}  // namespace larkspan::watcher
