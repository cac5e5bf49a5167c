#pragma once
// The directory watcher: keeps the platform change watcher's registrations in step with the watch
// set, collects changed paths, notices watched directories that were removed or replaced, and hands
// out a batch once the changes have settled. Owned and used by the controller thread only.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/channel.hpp"
#include "platform/watch_inotify.hpp"
#include "records/error.hpp"

namespace larkspan::watcher {

using Clock = std::chrono::steady_clock;

inline constexpr std::size_t kNotificationCapacity = 1024;
inline constexpr std::size_t kMaxPendingPaths = 8192;
inline constexpr std::chrono::seconds kIdentityCheckInterval{5};
inline constexpr std::chrono::seconds kMaxBatchDelay{3};
inline constexpr std::chrono::seconds kRetryInterval{15};
inline constexpr std::chrono::milliseconds kQuietPeriod{900};

struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

struct WatchBatch {
  std::vector<std::filesystem::path> paths;  // ascending comparison keys, one path per key
  bool full_refresh = false;
};

// The platform watcher with the channel its handler forwards into.
struct Notifier {
  std::unique_ptr<platform::ChangeWatcher> watcher;
  platform::Receiver<platform::WatchNotification> events;
  std::shared_ptr<std::atomic<bool>> overflowed;
};

struct Watcher {
  std::unique_ptr<platform::ChangeWatcher> notifier;
  std::optional<platform::Receiver<platform::WatchNotification>> events;
  std::vector<std::filesystem::path> roots;
  Clock::duration quiet_period{};
  Clock::time_point last_identity_check;
  std::optional<Clock::time_point> first_change;
  std::optional<Clock::time_point> last_change;
  std::shared_ptr<std::atomic<bool>> overflowed;
  std::map<std::string, FileIdentity> identities;
  std::map<std::string, std::filesystem::path> pending;
  bool full_refresh = false;
  bool needs_retry = false;
  bool needs_restart = false;
  // The program's own data directories: never watched, their changes never reported.
  std::vector<std::filesystem::path> ignored;
};

// A new watcher without registrations. `ignored` names the directories whose changes are the
// program's own (its data directory).
Result<Watcher> start(Clock::duration quiet_period, std::vector<std::filesystem::path> ignored = {});

Result<Notifier> create(const std::vector<std::filesystem::path>& ignored = {});

// The platform watcher's handler: forwards without waiting; a full channel drops the notification
// and sets the overflow flag.
void on_event(const platform::Sender<platform::WatchNotification>& sender, std::atomic<bool>& overflowed,
              platform::WatchNotification notification);

// Brings the registrations in step with the watch set; returns the issue texts, or the error of a
// platform watcher that could not be created (the watcher then stays as it was).
Result<std::vector<std::string>> rebuild(Watcher& watcher, const std::vector<std::filesystem::path>& watch_set);

// A batch when one is due.
std::optional<WatchBatch> poll(Watcher& watcher);
std::optional<WatchBatch> poll_at(Watcher& watcher, Clock::time_point now);

std::optional<FileIdentity> file_identity(const std::filesystem::path& path);

// The path is the root or lies below it (trailing separators of the root ignored).
bool is_within(const std::filesystem::path& root, const std::filesystem::path& path);

// Whether a batch asks for a full refresh: its flag, a launcher_profiles.json anywhere, or a JSON
// file directly inside a folder below a folder named "versions" (ASCII letters compared without case).
bool needs_full_refresh(const WatchBatch& batch);

}  // namespace larkspan::watcher
