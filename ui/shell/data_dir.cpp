#include "shell/data_dir.hpp"

#include <cstdlib>

#include "index/index_check.hpp"
#include "platform/data_folder.hpp"
#include "platform/private_dir.hpp"

namespace larkspan::ui::shell {

namespace {

std::optional<std::string> non_empty(const Environment& environment, const char* name) {
  std::optional<std::string> value = environment(name);
  if (!value || value->empty()) return std::nullopt;
  return value;
}

}  // namespace

Environment process_environment() {
  return [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

Result<std::filesystem::path> choose_data_dir(const Environment& environment) {
  // An empty LARKSPAN_DATA counts as unset: it would put the index in the working directory.
  if (auto data = non_empty(environment, "LARKSPAN_DATA")) return std::filesystem::path(*data);
  // The XDG rule: a relative XDG_DATA_HOME is ignored.
  if (auto xdg = non_empty(environment, "XDG_DATA_HOME"); xdg && std::filesystem::path(*xdg).is_absolute()) {
    return std::filesystem::path(*xdg) / "Larkspan";
  }
  if (auto home = non_empty(environment, "HOME")) {
    return std::filesystem::path(*home) / ".local" / "share" / "Larkspan";
  }
  return Error("缺少 LocalAppData；可设置 LARKSPAN_DATA 指定缓存目录");
}

Result<std::filesystem::path> prepare_data_dir(const Environment& environment) {
  auto dir = choose_data_dir(environment);
  if (!dir.ok()) return dir;
  // A link is refused before anything is made through it.
  if (Status linked = platform::refuse_linked_data_folder(dir.value()); !linked.ok()) return linked.error();
  if (Status made = platform::create_private_dirs(dir.value()); !made.ok()) return made.error();
  return dir;
}

Result<HeldDataDir> hold_data_dir(const std::filesystem::path& dir) {
  // The journal folder and the copies of launch scripts, which the program executes.
  if (Status checked = platform::check_data_folder(dir, {"operations", "launch-scripts"}); !checked.ok()) {
    return checked.error();
  }
  auto lock = platform::lock_data_folder(dir);
  if (!lock.ok()) return lock.error();
  return HeldDataDir{dir, std::move(lock).value()};
}

Result<std::vector<std::string>> prepare_index(const std::filesystem::path& index_path) {
  auto checked = index::check_index_file(index_path);
  if (!checked.ok()) return checked.error();
  std::vector<std::string> notices;
  if (checked->set_aside) notices.push_back(index::damaged_index_notice(*checked->set_aside));
  return notices;
}

}  // namespace larkspan::ui::shell
