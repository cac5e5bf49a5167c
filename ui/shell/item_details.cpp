/*
 * Builds the text of the details pane for one item and works out what the selected launcher can do
 * with it. fill_item_details writes the title and the body, then calls show_launcher_status, which
 * can also run alone because it reads the item from the state and not from a parameter. The state
 * must therefore already hold the selected item when the details are filled. Launcher buttons,
 * titles and hints all follow from the same few checks on root, mapping and availability.
 */
#include "shell/item_details.hpp"

#include "app/find_binding.hpp"
#include "i18n/i18n.hpp"
#include "paths/format.hpp"
#include "paths/paths.hpp"
#include "paths/shown_name.hpp"
#include "records/settings.hpp"
#include "shell/content_rows.hpp"
#include "shell/ui_text.hpp"

namespace larkspan::ui::shell {

namespace {

std::string tr(const MainWindow& win, std::string_view text) {
  return i18n::translate(text, win.text_global().english());
}

// What the item declares, each text with its layout characters written out as visible marks.
std::vector<std::string> shown_texts(const std::vector<std::string>& texts) {
  // The result has one entry for each input text, in the same order, so an empty list stays empty.
  std::vector<std::string> shown;
  shown.reserve(texts.size());
  for (const std::string& text : texts) shown.push_back(paths::shown_name(text));
  return shown;
}

// The fall-backs, the loader words the program adds and the list separator are the program's words,
// in the window's language; what the item declares is shown as it is, with visible marks.
std::string content_block(const MainWindow& win, const records::ContentMetadata& content) {
  const std::string unknown = tr(win, "未知");
  const std::string separator = win.text_global().english() ? ", " : "、";
  // Only a missing value gets the fall-back; a declared but empty text is passed on as it is.
  const auto declared = [&](const std::optional<std::string>& text, const std::string& fallback) {
    return text ? paths::shown_name(*text) : fallback;
  };
  std::vector<std::string> loaders;
  // Translation comes before the marks are written, since it has to look up the loader's word
  // unchanged.
  for (const std::string& loader : content.loaders) loaders.push_back(paths::shown_name(tr(win, loader)));
  return i18n::fill("\n\n内容声明信息\nID：{}\n版本：{}\n描述：{}\n作者：{}\nLoader：{}\n兼容性：{}",
                    {declared(content.declared_id, unknown), declared(content.declared_version, unknown),
                     declared(content.description, tr(win, "未提供")), join_texts(shown_texts(content.authors), separator),
                     join_texts(loaders, separator), join_texts(shown_texts(content.compatibility), separator)});
}

}  // namespace

void fill_item_details(MainWindow& win, const UiState& state, const records::Item& item) {
  win.set_detail_title(plain_text(paths::shown_name(item.name)));
  // The order must match the placeholders of the template below, eleven of each. The last two
  // placeholders stand side by side, so the offline note brings its own line break and is empty
  // for an available item.
  const std::vector<std::string> values{
      tr(win, kind_word(item.kind)),
      paths::shown_name(paths::display_text(item.path)),
      item.game_dir ? paths::shown_name(paths::display_text(*item.game_dir)) : tr(win, "未确认；请手动关联"),
      tr(win, item.ownership),
      item.version_id ? paths::shown_name(*item.version_id) : tr(win, "未知 / 共享"),
      item.game_version ? paths::shown_name(*item.game_version) : tr(win, "未知"),
      tr(win, format::size_text(item.size, item.size_complete)),
      tr(win, format_local_time(item.last_played_ms)),
      tr(win, format_local_time(item.modified_ms)),
      tr(win, item.metadata_status),
      item.available ? std::string() : tr(win, "\n来源离线：当前显示缓存"),
  };
  std::string text = i18n::fill(
      "{}\n\n真实路径\n{}\n\n实际游戏目录\n{}\n\n归属\n{}\n\n版本定义 "
      "ID\n{}\n\n世界声明的历史版本\n{}\n\n逻辑大小\n{}\n\n"
      "最后游玩\n{}\n修改时间\n{}\n\n信息来源 / 状态\n{}{}",
      values);
  if (item.content) text += tr(win, content_block(win, *item.content));
  win.set_detail_text(plain_text(text));
  show_launcher_status(win, state);
  win.set_detail_text(ui_text(win, win.detail_text().toStdString()));
}

void show_launcher_status(MainWindow& win, const UiState& state) {
  // Cleared first, so the early returns below cannot leave the script button enabled from an
  // earlier item.
  win.set_can_run_linked_script(false);
  if (!state.selected_item) return;
  const records::Item& item = *state.selected_item;
  const auto& launchers = state.settings.launchers;
  // A negative index counts as 0, the first launcher; with an empty launcher list even 0 is out of
  // range and leads to the unlinked state.
  const auto index = static_cast<std::size_t>(std::max(0, win.selected_launcher_index()));
  if (index >= launchers.size()) {
    win.set_launcher_status_title(ui_text(win, "未关联启动器"));
    win.set_launcher_status_text(ui_text(win, "在设置中添加 PCL2 / PCL CE / HMCL 安装文件"));
    win.set_can_open_launcher(false);
    win.set_binding_target_text(QString());
    return;
  }
  const records::LauncherInstallation& launcher = launchers[index];
  const std::optional<records::LaunchMapping> mapping = app::find_binding(state.settings.mappings, item, launcher.id);

  // The mapping's version wins over the item's own. With neither, the target is empty, which
  // selects the last hint below.
  const std::string target = mapping ? mapping->version_id : item.version_id.value_or("");
  win.set_binding_target_text(plain_text(target));

  const std::string launcher_root = paths::compare_key(launcher.root);
  const bool same_root = paths::compare_key(item.root) == launcher_root;
  // Without a mapping there is nothing that could have become invalid, so the binding counts as
  // valid.
  bool binding_valid = true;
  if (mapping) {
    const records::Item* version = nullptr;
    for (const records::Item& v : state.version_items) {
      if (v.path == mapping->version_path) {
        version = &v;
        break;
      }
    }
    // The version found by path must still carry the mapped id and lie under the launcher's root.
    // A version item without an id compares unequal to the mapping's, so it makes the binding
    // invalid as well.
    binding_valid = version != nullptr && version->version_id == mapping->version_id &&
                    paths::compare_key(version->root) == launcher_root;
  }
  const bool can_open = same_root && binding_valid && item.available;
  const bool has_script = mapping && mapping->script.has_value();
  // Running a script needs everything that opening the launcher needs, plus a script in the
  // mapping, so this is never true while opening is disabled.
  const bool can_run = has_script && can_open;
  win.set_can_open_launcher(can_open);
  win.set_can_run_linked_script(can_run);

  const char* status = !(same_root && binding_valid) ? "需要重新关联" : can_run ? "已关联启动脚本" : "可打开启动器";
  win.set_launcher_status_title(ui_text(win, status));

  std::string hint;
  // The order matters: a wrong root is reported before a stale mapping, and both before any hint
  // that names a target. For example, an item under another root whose mapping is also stale gets
  // only the root message.
  if (!same_root) {
    hint = "所选启动器属于另一个根目录，请切换或重新关联";
  } else if (!binding_valid) {
    hint = "映射目标已经失效，请刷新并重新设置关联";
  } else if (has_script) {
    // The script is read through the mapping without further checks, which holds because
    // has_script is true only when both exist.
    hint = i18n::fill("已绑定启动脚本：{}\n目标版本：{}\n工作目录：{}",
                      {paths::display_text(mapping->script->path), target,
                       paths::display_text(mapping->script->working_dir)});
  } else if (!target.empty()) {
    hint = i18n::fill("打开 {} 后选择：{}\n根目录：{}\n直接启动需要该版本的脚本，可在“设置关联”中自动识别或手动选择。",
                      {records::launcher_kind_display_name(launcher.kind), target, paths::display_text(launcher.root)});
  } else {
    hint = "共享目录需手动关联目标版本；在设置关联中可绑定该版本的启动脚本。";
  }
  win.set_launcher_status_text(ui_text(win, hint));
}

}  // namespace larkspan::ui::shell
