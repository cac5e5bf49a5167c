/*
 * Turns a stored launcher installation into the program, arguments and working directory that
 * start it. adapter_for picks the stateless adapter for a kind, and its prepare refuses an
 * installation of another kind before validate_installation looks at the disk. Only when both
 * checks pass is a command built, and building it starts nothing.
 */
#include "launchers/adapters.hpp"

#include "launchers/file_names.hpp"
#include "launchers/installation.hpp"

namespace larkspan::launchers {
namespace {

using records::LauncherKind;

const Pcl2Adapter kPcl2Adapter;
const HmclAdapter kHmclAdapter;
const PclCeAdapter kPclCeAdapter;

}  // namespace

const std::array<const LauncherAdapter*, 3> ADAPTERS = {&kPcl2Adapter, &kHmclAdapter, &kPclCeAdapter};

// The enum value is the array index, so the order of ADAPTERS must follow the enum; at() throws
// std::out_of_range for a value past the third slot.
const LauncherAdapter& adapter_for(LauncherKind kind) { return *ADAPTERS.at(static_cast<size_t>(kind)); }

Result<LaunchCommand> prepare_direct(const records::LauncherInstallation& installation, LauncherKind kind) {
  if (installation.kind != kind) {
    return Error("启动器安装类型与 " + std::string(records::launcher_kind_display_name(kind)) + " 适配器不一致");
  }
  Status valid = validate_installation(installation);
  if (!valid.ok()) {
    return valid.error();
  }
  return LaunchCommand{installation.executable, {}, installation.working_dir};
}

Result<LaunchCommand> Pcl2Adapter::prepare(const records::LauncherInstallation& installation) const {
  return prepare_direct(installation, LauncherKind::Pcl2);
}

Result<LaunchCommand> PclCeAdapter::prepare(const records::LauncherInstallation& installation) const {
  return prepare_direct(installation, LauncherKind::PclCe);
}

Result<LaunchCommand> HmclAdapter::prepare(const records::LauncherInstallation& installation) const {
  if (installation.kind != LauncherKind::Hmcl) {
    return Error("启动器安装类型与 HMCL 适配器不一致");
  }
  Status valid = validate_installation(installation);
  if (!valid.ok()) {
    return valid.error();
  }
  if (lowercase_extension(installation.executable) == "jar") {
    // validate_installation already demands a Java path for a JAR; testing again here keeps the
    // dereference below from meeting an empty optional.
    if (!installation.java) {
      return Error("未设置 Java");
    }
    return LaunchCommand{*installation.java, {"-jar", installation.executable.native()}, installation.working_dir};
  }
  return LaunchCommand{installation.executable, {}, installation.working_dir};
}

}  // namespace larkspan::launchers
