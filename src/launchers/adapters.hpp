#pragma once
// One adapter per launcher kind, turning a stored installation into the command that opens it.
// A launcher is never handed a version, a game directory or an account.

#include <array>

#include "launchers/launch_command.hpp"
#include "records/error.hpp"
#include "records/settings.hpp"

namespace larkspan::launchers {

class LauncherAdapter {
 public:
  virtual ~LauncherAdapter() = default;
  virtual Result<LaunchCommand> prepare(const records::LauncherInstallation& installation) const = 0;
};

class Pcl2Adapter final : public LauncherAdapter {
 public:
  Result<LaunchCommand> prepare(const records::LauncherInstallation& installation) const override;
};

class HmclAdapter final : public LauncherAdapter {
 public:
  Result<LaunchCommand> prepare(const records::LauncherInstallation& installation) const override;
};

class PclCeAdapter final : public LauncherAdapter {
 public:
  Result<LaunchCommand> prepare(const records::LauncherInstallation& installation) const override;
};

// The adapters indexed by LauncherKind: Pcl2, Hmcl, PclCe.
extern const std::array<const LauncherAdapter*, 3> ADAPTERS;

// The adapter at an installation's kind.
const LauncherAdapter& adapter_for(records::LauncherKind kind);

// The PCL2 and PCL CE body: the executable without arguments, in the stored working directory.
Result<LaunchCommand> prepare_direct(const records::LauncherInstallation& installation, records::LauncherKind kind);

}  // namespace larkspan::launchers
