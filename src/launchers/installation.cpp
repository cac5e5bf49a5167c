/*
 * Checks a launcher installation against the disk and stops at the first failure. Each path passes
 * the link guard before its entry type is read, and the guarded form is what the later checks use.
 * The Java path comes last and matters only for a JAR. Nothing is changed or cached, so a result
 * holds only for the moment of the call.
 */
#include "launchers/installation.hpp"

#include <algorithm>

#include "launchers/entry_checks.hpp"
#include "launchers/file_names.hpp"
#include "launchers/java_program.hpp"
#include "launchers/program_files.hpp"
#include "paths/paths.hpp"

namespace larkspan::launchers {

using records::LauncherKind;

Result<std::filesystem::path> require_hmcl_java(const std::optional<std::filesystem::path>& java) {
  if (!java) {
    return Error("HMCL JAR 需要指定启动 HMCL 使用的 java.exe 或 javaw.exe");
  }
  return *java;
}

bool is_hmcl_jar(const records::LauncherInstallation& installation) {
  return installation.kind == LauncherKind::Hmcl && lowercase_extension(installation.executable) == "jar";
}

Status validate_installation(const records::LauncherInstallation& installation) {
  Result<std::filesystem::path> executable = paths::guard_no_links(installation.executable);
  if (!executable.ok()) {
    return executable.error();
  }
  if (!is_plain_file(*executable)) {
    return Error("启动器文件不存在");
  }

  Result<std::filesystem::path> working_dir = paths::guard_no_links(installation.working_dir);
  if (!working_dir.ok()) {
    return working_dir.error();
  }
  if (!is_plain_directory(*working_dir)) {
    return Error("启动器工作目录不可用");
  }

  Result<std::filesystem::path> root = paths::guard_no_links(installation.root);
  if (!root.ok()) {
    return root.error();
  }
  if (!is_plain_directory(*root)) {
    return Error("关联的 Minecraft 根目录不可用");
  }

  // The list depends on the kind, so a "jar" is refused here for any kind but HMCL, and the Java
  // checks below need not test the kind again.
  const std::string extension = lowercase_extension(*executable);
  const std::vector<std::string> accepted = program_extensions(installation.kind);
  if (std::find(accepted.begin(), accepted.end(), extension) == accepted.end()) {
    return Error("PCL2 / PCL CE 只接受 EXE；HMCL 接受 EXE 或 JAR");
  }
  if (extension != "jar") {
    return {};
  }

  Result<std::filesystem::path> java = require_hmcl_java(installation.java);
  if (!java.ok()) {
    return java.error();
  }
  Result<JavaProgram> guarded_java = guard_java_program(*java);
  if (!guarded_java.ok()) {
    return guarded_java.error();
  }
  // The file type is read at the end of the links, because is_plain_file refuses a link and
  // `chosen` may be one.
  if (!is_plain_file(guarded_java->target)) {
    return Error("指定的 Java 文件不可用");
  }
  // The name is taken from the chosen path, not the target, so a link called "java" passes
  // whatever the file behind it is called.
  const std::string java_name = lowercase_file_name(guarded_java->chosen);
  const std::vector<std::string>& java_names = java_file_names();
  if (std::find(java_names.begin(), java_names.end(), java_name) == java_names.end()) {
    return Error("请选择 Java 可执行文件");
  }
  return {};
}

}  // namespace larkspan::launchers
