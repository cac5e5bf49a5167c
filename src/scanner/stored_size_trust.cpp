#include "scanner/stored_size_trust.hpp"

namespace larkspan::scanner {

StoredSizeTrust::RunStart StoredSizeTrust::begin_run() {
  std::lock_guard lock(mutex_);
  RunStart start{consistent_, breaks_};
  consistent_ = false;
  return start;
}

void StoredSizeTrust::end_run(const RunStart& start, bool full) {
  std::lock_guard lock(mutex_);
  if (breaks_ != start.breaks) return;
  consistent_ = full || start.consistent;
}

void StoredSizeTrust::broken() {
  std::lock_guard lock(mutex_);
  ++breaks_;
  consistent_ = false;
}

bool StoredSizeTrust::consistent() const {
  std::lock_guard lock(mutex_);
  return consistent_;
}

}  // namespace larkspan::scanner
