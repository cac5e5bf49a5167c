#include "operations/services.hpp"

#include "recycle/recycle_bin.hpp"
#include "recycle/world_locks.hpp"

namespace larkspan::operations {

RunServices default_run_services() {
  RunServices services;
  services.lock_worlds = [](const std::vector<records::Unit>& units) -> Result<WorldLocks> { return lock_worlds(units); };
  services.move_to_recycle_bin = [](const std::filesystem::path& path, const std::atomic<bool>& cancel) -> Status {
    return recycle::move_to_recycle_bin(path, cancel);
  };
  return services;
}

}  // namespace larkspan::operations
