#pragma once
// Whether the sizes the index holds agree with one another and with the disk, apart from the changes
// a refresh is still to be given: true once a full refresh has completed, for as long as every later
// refresh completes and nothing changes unseen. Only then may an incremental refresh derive a size
// from stored ones (derived_instance_size.hpp). A refresh that stops early may have stored some sizes
// without those around them; a stretch without watching lets changes pass unreported.
//
// A folder of the watch set that is not watched lets only its own changes pass: it taints the
// instances inside it, holding it or at it, and the others keep their derived sizes. Its taint lasts
// until a full refresh completes during which it was watched throughout: before that, its stored
// sizes may predate changes nobody saw (a drive that was unplugged and came back).

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace larkspan::scanner {

class StoredSizeTrust {
 public:
  explicit StoredSizeTrust(bool consistent = false) : consistent_(consistent) {}

  // What a run found when it began; the sizes count as not agreeing until the run ends.
  struct RunStart {
    bool consistent = false;
    uint64_t breaks = 0;
    uint64_t stamp = 0;
    std::vector<std::string> tainted;  // comparison keys of the tainted folders
    // Whether the run may derive the size of the instance at this path from the stored ones.
    bool trusts(const std::filesystem::path& instance) const;
  };
  RunStart begin_run();
  // The run completed: a full one leaves the sizes agreeing, an incremental one as it found them,
  // unless something broke them while it ran. A full one also clears the taint of every folder that
  // was watched while it ran.
  void end_run(const RunStart& start, bool full);
  // Changes may have passed unreported anywhere (watching stopped, or its registrations are unsure).
  void broken();
  // The folders of the watch set that are not watched now; replaces what was told before.
  void unwatched(const std::vector<std::filesystem::path>& folders);
  bool consistent() const;
  // consistent(), and the instance at this path touches no tainted folder.
  bool trusts(const std::filesystem::path& instance) const;

 private:
  mutable std::mutex mutex_;
  bool consistent_;
  uint64_t breaks_ = 0;
  // Counts the reports and run starts, so that a run can tell which folders were unwatched since it began.
  uint64_t stamp_ = 0;
  std::set<std::string> unwatched_;
  std::map<std::string, uint64_t> tainted_;  // key -> stamp when last seen unwatched
};

}  // namespace larkspan::scanner
