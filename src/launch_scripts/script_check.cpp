/*
 * Checks a bound script's path and then its working directory, returning the first problem found.
 */
#include "launch_scripts/script_check.hpp"

#include "launch_scripts/shell_start.hpp"
#include "launchers/entry_checks.hpp"
#include "launchers/file_names.hpp"
#include "paths/files.hpp"
#include "paths/paths.hpp"

namespace larkspan::launch_scripts {

Status validate_script(const records::LaunchScript& script) {
  Result<std::filesystem::path> path = paths::guard_no_links(script.path);
  if (!path.ok()) {
    return path.error();
  }
  const Error choose("请选择该版本的 Shell 启动脚本（.sh 或以 #! 开头的文件）");
  if (!launchers::is_plain_file(*path)) return choose;
  const std::string extension = launchers::lowercase_extension(*path);
  // Comes before the "#!" test, so a batch file with an interpreter line is refused too.
  if (extension == "bat" || extension == "cmd") {
    return Error("这是 Windows 批处理脚本，无法在 Linux 上运行：" + paths::display_text(*path));
  }
  // A .sh file needs no interpreter line, as shell_start_from falls back to /bin/sh; for another
  // name the first two bytes decide, just enough to hold "#!".
  if (extension != "sh") {
    Result<std::string> head = files::read_head(*path, 2);
    if (!head) return head.error();
    if (!starts_with_interpreter_line(*head)) return choose;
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
