/*
 * Reads the same seven dialog values twice: as a JSON text that serves as a comparison key, and as
 * the typed request that carries that key along. A parameter added to the request belongs in the
 * array too, or changing it would leave the key as it was.
 */
#include "shell/operation_request.hpp"

#include <nlohmann/json.hpp>

namespace larkspan::ui::shell {

namespace {

std::string utf8(const QString& text) { return text.toStdString(); }

}  // namespace

std::string operation_fingerprint(const MainWindow& win, const std::vector<std::string>& item_ids) {
  const nlohmann::json values = nlohmann::json::array(
      {item_ids, win.operation_action(), utf8(win.operation_new_name()), utf8(win.operation_target_path()),
       utf8(win.operation_backup_path()), win.operation_conflict_policy(), win.operation_version_scope()});
  try {
    return values.dump();
  } catch (const nlohmann::json::exception&) {
    // Reached when an item id is not valid UTF-8, which dump() refuses to write.
    return {};
  }
}

app::OperationRequest operation_request(const MainWindow& win, const std::vector<std::string>& item_ids,
                                        std::string fingerprint) {
  app::OperationRequest request;
  request.action = app::action_from_dialog(win.operation_action());
  // A conflict policy of 2 becomes 1 here, while the fingerprint keeps the 2.
  request.conflict = win.operation_conflict_policy() != 0 ? 1 : 0;
  request.scope = win.operation_version_scope() != 0 ? operations::VersionScope::WholeInstance
                                                     : operations::VersionScope::JsonAndJar;
  request.item_ids = item_ids;
  request.target = std::filesystem::path(utf8(win.operation_target_path()));
  request.new_name = utf8(win.operation_new_name());
  request.restore_source = std::filesystem::path(utf8(win.operation_backup_path()));
  request.fingerprint = std::move(fingerprint);
  return request;
}

}  // namespace larkspan::ui::shell
