#pragma once
// The controller's side of directory watching, serviced once per pass of its loop: it keeps the
// watch set in step with the settings and the indexed game directories and turns the watcher's
// batches into pending refreshes.
//
// The directory watcher itself is not part of the program yet; until it is, this service holds no
// watcher and does nothing, and refreshing by hand is the only way to refresh.

#include <filesystem>
#include <vector>

namespace larkspan::app {

struct Controller;

// Whether a batch of changed paths needs a full refresh: a launcher profile list changed, or a
// version's JSON file (a JSON file in a folder directly below a folder named "versions").
bool batch_needs_full_refresh(const std::vector<std::filesystem::path>& paths);

class WatchService {
 public:
  static WatchService start(Controller& controller);
  void service(Controller& controller);
};

}  // namespace larkspan::app
