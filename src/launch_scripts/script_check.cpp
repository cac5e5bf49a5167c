#include "launch_scripts/script_check.hpp"

#include "launchers/entry_checks.hpp"
#include "launchers/file_names.hpp"
#include "paths/paths.hpp"

namespace larkspan::launch_scripts {

Status validate_script(const records::LaunchScript& script) {
  Result<std::filesystem::path> path = paths::guard_no_links(script.path);
  if (!path.ok()) {
    return path.error();
  }
  const std::string extension = launchers::lowercase_extension(*path);
  if (!launchers::is_plain_file(*path) || (extension != "bat" && extension != "cmd")) {
    return Error("请选择该版本导出的 BAT 或 CMD 启动脚本");
  }
  Result<std::filesystem::path> working_dir = paths::guard_no_links(script.working_dir);
  if (!working_dir.ok()) {
    return working_dir.error();
  }
  if (!launchers::is_plain_directory(*working_dir)) {
    return Error("启动脚本工作目录不可用");
  }
  return {};
}

}  // namespace larkspan::launch_scripts
