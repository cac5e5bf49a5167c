/*
 * Passes stat requests to the platform layer and classifies errors by comparing their message text
 * with the text the platform gives for an errno value, so a reworded or prefixed message no longer
 * matches.
 */
#include "content/metadata_fs.hpp"

#include <cerrno>

#include "platform/os_error.hpp"

namespace larkspan::content {

Result<platform::FileStat> stat_no_follow(const std::filesystem::path& path) { return platform::stat_no_follow(path); }

bool is_not_found(const Error& error) {
  const std::string& message = error.message();
  return message == platform::os_error(ENOENT).message() || message == platform::os_error(ENOTDIR).message();
}

bool is_permission_denied(const Error& error) {
  const std::string& message = error.message();
  return message == platform::os_error(EACCES).message() || message == platform::os_error(EPERM).message();
}

}  // namespace larkspan::content
