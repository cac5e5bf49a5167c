#include "paths/shell.hpp"

#include <chrono>
#include <string>

#include "paths/paths.hpp"
#include "platform/command_runner.hpp"

namespace larkspan::shell {

namespace {

constexpr const char* kService = "org.freedesktop.FileManager1";
constexpr const char* kObject = "/org/freedesktop/FileManager1";
constexpr const char* kShowItems = "org.freedesktop.FileManager1.ShowItems";

bool is_unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~' || c == '/';
}

std::vector<std::string> gdbus_show_items(const std::string& uri) {
  // The URI is percent-encoded, so it holds no quote that could end the string literal early.
  return {"gdbus", "call",     "--session", "--timeout",       "10", "--dest", kService, "--object-path",
          kObject, "--method", kShowItems,  "['" + uri + "']", "''"};
}

std::vector<std::string> dbus_send_show_items(const std::string& uri) {
  // Commas are percent-encoded too, so the array holds exactly this one URI.
  return {
      "dbus-send",          "--session", "--print-reply", "--reply-timeout=10000", std::string("--dest=") + kService,
      "--type=method_call", kObject,     kShowItems,      "array:string:" + uri,   "string:"};
}

Error locate_failed(int code, const std::filesystem::path& resolved) {
  return Error("文件管理器无法显示此路径（退出状态 " + std::to_string(code) + "）：" + paths::display_text(resolved));
}

}  // namespace

std::string file_uri(const std::filesystem::path& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (const char ch : path.native()) {
    const auto c = static_cast<unsigned char>(ch);
    if (is_unreserved(c)) {
      uri.push_back(ch);
    } else {
      uri.push_back('%');
      uri.push_back(kHex[c >> 4]);
      uri.push_back(kHex[c & 0xF]);
    }
  }
  return uri;
}

Status reveal_in_explorer(const std::filesystem::path& path, const CommandRunner& runner) {
  Result<std::filesystem::path> resolved = paths::guard_no_links(path);
  if (!resolved) return resolved.error();

  // First choice: the file manager shows the item selected in its folder.
  const std::string uri = file_uri(*resolved);
  Result<int> shown = runner(gdbus_show_items(uri));
  if (!shown) shown = runner(dbus_send_show_items(uri));
  if (shown && *shown == 0) return {};

  // No file manager answered on the bus: open the containing folder, never the item itself.
  std::filesystem::path folder = resolved->parent_path();
  if (folder.empty()) folder = *resolved;
  const Result<int> opened = runner({"xdg-open", file_uri(folder)});
  if (opened && *opened == 0) return {};
  // The path is fine: the program that would show it is missing.
  if (!opened) return Error("无法启动文件管理器辅助程序 xdg-open", opened.error());
  return locate_failed(*opened, *resolved);
}

Status reveal_in_explorer(const std::filesystem::path& path) {
  return reveal_in_explorer(path, [](const std::vector<std::string>& argv) {
    return platform::run_command(argv, std::chrono::seconds(15));
  });
}

}  // namespace larkspan::shell
