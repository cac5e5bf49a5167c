#pragma once
// Whether the sizes the index holds agree with one another and with the disk, apart from the changes
// a refresh is still to be given: true once a full refresh has completed, for as long as every later
// refresh completes and nothing changes unseen. Only then may an incremental refresh derive a size
// from stored ones (derived_instance_size.hpp). A refresh that stops early may have stored some sizes
// without those around them; a stretch without watching lets changes pass unreported.

#include <cstdint>
#include <mutex>

namespace larkspan::scanner {

class StoredSizeTrust {
 public:
  explicit StoredSizeTrust(bool consistent = false) : consistent_(consistent) {}

  // What a run found when it began; the sizes count as not agreeing until the run ends.
  struct RunStart {
    bool consistent = false;
    uint64_t breaks = 0;
  };
  RunStart begin_run();
  // The run completed: a full one leaves the sizes agreeing, an incremental one as it found them,
  // unless something broke them while it ran.
  void end_run(const RunStart& start, bool full);
  // Changes may have passed unreported (watching stopped, or not every folder is watched).
  void broken();
  bool consistent() const;

 private:
  mutable std::mutex mutex_;
  bool consistent_;
  uint64_t breaks_ = 0;
};

}  // namespace larkspan::scanner
