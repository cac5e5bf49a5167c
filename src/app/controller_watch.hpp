#pragma once
// The controller's side of directory watching, serviced once per pass of its loop: it keeps the
// watch set in step with the settings and the indexed game directories, reports the watcher's
// problems as issues, and turns the watcher's batches into pending refreshes.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "watcher/watcher.hpp"

namespace larkspan::app {

struct Controller;

// Whether a batch of changed paths needs a full refresh: a launcher profile list changed, or a
// version's JSON file (a JSON file in a folder directly below a folder named "versions").
bool batch_needs_full_refresh(const std::vector<std::filesystem::path>& paths);

class WatchService {
 public:
  // Starts the watcher, which never reports changes inside the data directory (the program's own
  // index and journal writes). A watcher that cannot start is reported as an issue; the service
  // then does nothing.
  static WatchService start(Controller& controller);

  // One pass: rebuild the registrations when the watch set changed (or a retry is due), then poll
  // and add a batch to the controller's pending refresh.
  void service(Controller& controller);

  bool watching() const { return watcher_.has_value(); }

 private:
  std::optional<watcher::Watcher> watcher_;
  std::vector<std::string> watch_keys_;
  bool watch_retry_ = false;
  watcher::Clock::time_point last_rebuild_{};

  // The watch set of this pass: the sources and the instances' game directories while the switch is
  // on, sorted by comparison key without duplicates.
  Result<std::vector<std::filesystem::path>> watch_set(Controller& controller) const;
  void discard(Controller& controller, const Error& error);
};

}  // namespace larkspan::app
