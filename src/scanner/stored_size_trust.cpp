/*
 * Keeps, behind one mutex, a flag that the stored sizes agree, a count of breaks and a map of
 * tainted folders with stamps. A run takes a copy in begin_run, asks that copy which instances it
 * may derive, and gives it to end_run, which compares it with the present state. Reports through
 * broken and unwatched may arrive between the two calls.
 */
#include "scanner/stored_size_trust.hpp"

#include <algorithm>

#include "paths/paths.hpp"

namespace larkspan::scanner {

namespace {

bool touches_any(const std::vector<std::string>& keys, const std::filesystem::path& path) {
  if (keys.empty()) return false;
  const std::string key = paths::compare_key(path);
  return std::any_of(keys.begin(), keys.end(), [&](const std::string& tainted) {
    return tainted == key || paths::is_inside(tainted, key) || paths::is_inside(key, tainted);
  });
}

}  // namespace

bool StoredSizeTrust::RunStart::trusts(const std::filesystem::path& instance) const {
  return consistent && !touches_any(tainted, instance);
}

StoredSizeTrust::RunStart StoredSizeTrust::begin_run() {
  std::lock_guard lock(mutex_);
  // What is unwatched as the run begins counts as unwatched during it.
  ++stamp_;
  for (const std::string& key : unwatched_) tainted_[key] = stamp_;
  RunStart start{consistent_, breaks_, stamp_, {}};
  start.tainted.reserve(tainted_.size());
  for (const auto& entry : tainted_) start.tainted.push_back(entry.first);
  // A run that stops without reaching end_run leaves the flag down.
  consistent_ = false;
  return start;
}

void StoredSizeTrust::end_run(const RunStart& start, bool full) {
  std::lock_guard lock(mutex_);
  // A broken() call during the run keeps the flag down and all taints in place.
  if (breaks_ != start.breaks) return;
  consistent_ = full || start.consistent;
  if (!full) return;
  // For a run begun at stamp 6, a taint stamped 4 goes, while one stamped 6 (unwatched at the
  // start) or 7 (reported since) stays.
  std::erase_if(tainted_, [&](const auto& entry) { return entry.second < start.stamp; });
}

void StoredSizeTrust::broken() {
  std::lock_guard lock(mutex_);
  ++breaks_;
  consistent_ = false;
}

void StoredSizeTrust::unwatched(const std::vector<std::filesystem::path>& folders) {
  std::lock_guard lock(mutex_);
  ++stamp_;
  // Only the current list is emptied: a folder that is watched again keeps its taint and its old
  // stamp.
  unwatched_.clear();
  for (const std::filesystem::path& folder : folders) {
    // Spelled as the instances' paths are, so that a "." or ".." in it cannot hide what it holds.
    std::string key = paths::compare_key(folder.lexically_normal());
    tainted_[key] = stamp_;
    unwatched_.insert(std::move(key));
  }
}

bool StoredSizeTrust::consistent() const {
  std::lock_guard lock(mutex_);
  return consistent_;
}

bool StoredSizeTrust::trusts(const std::filesystem::path& instance) const {
  std::lock_guard lock(mutex_);
  if (!consistent_) return false;
  std::vector<std::string> keys;
  for (const auto& entry : tainted_) keys.push_back(entry.first);
  return !touches_any(keys, instance);
}

}  // namespace larkspan::scanner
