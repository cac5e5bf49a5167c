// Settings, source, launcher and binding commands. Every change is made on a copy of the settings,
// stored, and only then made the live settings: a failed save changes nothing.
#include <algorithm>
#include <string_view>

#include "app/controller_handlers.hpp"
#include "i18n/i18n.hpp"
#include "index/item_query.hpp"
#include "index/item_store.hpp"
#include "index/settings_row.hpp"
#include "index/text_fold.hpp"
#include "launch_scripts/script_check.hpp"
#include "launchers/bindings.hpp"
#include "launchers/installation.hpp"
#include "launchers/java_program.hpp"
#include "paths/clock.hpp"
#include "paths/paths.hpp"

namespace larkspan::app {

namespace {

// Carries out changes to watching, appearance, sources, launchers and bindings. A handler checks
// its input first, edits a copy and passes it to commit_settings; events that announce success
// follow the save, so they carry stored values. Launchers, mappings, per-instance defaults and the
// global default are tied together by launcher id, and a change to one may have to touch the
// others in the same save. Source directories are matched by comparison key, not by spelling.
std::string instance_defaults_key(const std::filesystem::path& game_dir) {
  return "instance:" + paths::compare_key(game_dir);
}

// A failed read keeps its own error; only a missing row gets the caller's text, so a database
// problem is not reported as a vanished item.
Result<records::Item> read_required_item(Controller& c, const std::string& id, const char* missing_text) {
  auto item = index::get_item(c.index, id);
  if (!item.ok()) return item.error();
  if (!item.value()) return Error(missing_text);
  return std::move(*item.value());
}

// The paths of an installation come from text fields; white space around a text is the field's, not
// the path's.
std::filesystem::path trimmed_path(const std::filesystem::path& path) {
  // For example, " /opt/java " becomes "/opt/java", and a text of nothing but spaces becomes an
  // empty path.
  return std::filesystem::path(std::string(index::trim_white_space(path.native())));
}

}  // namespace

namespace {

// Why a save failed, in words the user reads: the index's own texts for a full disk and a file that
// cannot be written are the storage library's English; other causes keep their text.
std::string save_failure_reason(const Error& error) {
  // The whole chain is searched because the storage library's text may lie beneath context added
  // on the way up.
  const std::string chain = error.chain();
  if (chain.find("database or disk is full") != std::string::npos) return "磁盘已满";
  if (chain.find("attempt to write a readonly database") != std::string::npos) return "索引文件只读";
  return chain;
}

// This prefix does double duty: the user reads it, and is_failed_settings_save recognises the
// error by it. An error built for a failed save must therefore begin with it.
constexpr std::string_view kSettingsNotSaved = "设置未能保存，已显示已保存的值：";

}  // namespace

bool is_failed_settings_save(const Error& error) { return error.message().starts_with(kSettingsNotSaved); }

// A failed save leaves the stored settings in force: the window is given them again, so a control the
// user changed shows the saved value, and a notice that stays until dismissed says what happened.
Status commit_settings(Controller& c, records::Settings next) {
  Status saved = index::save_settings(c.index, next);
  if (!saved.ok()) {
    std::string text = std::string(kSettingsNotSaved) + save_failure_reason(saved.error());
    c.send(event::SettingsChanged{c.settings});
    // The notice takes a copy of the text, because the same text is moved into the returned error
    // on the next line.
    c.send(event::Status{text, event::StatusKind::Notice});
    return Error(std::move(text));
  }
  c.settings = std::move(next);
  return {};
}

Status handle(Controller& c, command::SetWatching& cmd) {
  records::Settings next = c.settings;
  next.watch_enabled = cmd.enabled;
  if (Status saved = commit_settings(c, std::move(next)); !saved.ok()) return saved;
  // Changes collected so far are dropped with the watching, so none is left waiting for a refresh.
  // This comes after the save: if that fails, watching stays on and the collected changes are
  // kept.
  if (!cmd.enabled) {
    c.pending_paths.clear();
    c.full_pending = false;
  }
  c.send(event::SettingsChanged{c.settings});
  c.send(event::Status{cmd.enabled ? "目录监控已开启；变化合并后增量刷新" : "目录监控已关闭，可使用 F5 手动刷新"});
  return {};
}

Status handle(Controller& c, command::SaveAppearance& cmd) {
  records::Settings next = c.settings;
  next.english = cmd.english;
  next.light_theme = cmd.light_theme;
  if (Status saved = commit_settings(c, std::move(next)); !saved.ok()) {
    // The language and theme the user picked give way to the stored ones once the request is over.
    c.send(event::SettingsSaved{cmd.request});
    // This is a second send: the one inside commit_settings went out before SettingsSaved, while
    // the request was still open.
    c.send(event::SettingsChanged{c.settings});
    return saved;
  }
  // On success only the request number goes back; the settings themselves are not sent again.
  c.send(event::SettingsSaved{cmd.request});
  return {};
}

Status handle(Controller& c, command::AddSource& cmd) {
  if (cmd.kind != records::SourceKind::Root && cmd.kind != records::SourceKind::Custom) {
    return Error("未知的目录类型：" + std::to_string(static_cast<unsigned>(cmd.kind)));
  }
  if (c.task_running()) return Error("请先取消扫描再修改目录配置");
  auto chosen = c.desktop->choose_folder(i18n::translate("选择实际的 Minecraft 根目录 / 游戏目录", c.settings.english));
  // Closing the chooser without a folder is not an error: nothing changes and nothing is sent.
  if (!chosen) return {};
  auto guarded = paths::guard_no_links(*chosen);
  if (!guarded.ok()) return guarded.error();
  std::filesystem::path directory = std::move(guarded).value();
  // Comparing keys catches a directory already listed under another spelling. The check runs on
  // the path the guard returned, which is also the one stored.
  const std::string key = paths::compare_key(directory);
  for (const records::Source& source : c.settings.sources) {
    if (paths::compare_key(source.path) == key) return Error("该目录已添加");
  }
  records::Settings next = c.settings;
  next.sources.push_back(records::Source{directory, cmd.kind, cmd.associated_root});
  if (Status saved = commit_settings(c, std::move(next)); !saved.ok()) return saved;
  c.send(event::SettingsChanged{c.settings});
  // The clock reads 0 before 1970, never less.
  const auto request = static_cast<uint64_t>(clock::now_ms());
  // No task runs at this point, as checked above, so clearing the flag cannot undo a cancel meant
  // for a running one. It keeps an earlier cancel from carrying over to the work that follows.
  c.cancel->exchange(false);
  // The analysis is only noted here, to follow the index refresh. The same request number goes
  // into the SourceAdded event, which lets the receiver tie the later analysis to this directory.
  c.pending_analysis = AnalysisTarget{directory, request};
  c.send(event::Status{"目录已添加；索引刷新后自动分析该目录"});
  c.send(event::SourceAdded{directory, request});
  return {};
}

Status handle(Controller& c, command::RemoveSource& cmd) {
  if (c.task_running()) return Error("请先取消扫描再修改目录配置");
  // The command carries the path as displayed, so the lookup compares display texts. No match
  // means the list has changed since the window showed it.
  auto found = std::find_if(c.settings.sources.begin(), c.settings.sources.end(),
                            [&](const records::Source& s) { return paths::display_text(s.path) == cmd.path_text; });
  if (found == c.settings.sources.end()) return Error("目录配置已改变");
  // Taken before the save, because commit_settings replaces the list that `found` points into,
  // while the key is still needed to delete the items.
  const std::string key = paths::compare_key(found->path);
  records::Settings next = c.settings;
  std::erase_if(next.sources, [&](const records::Source& s) { return paths::compare_key(s.path) == key; });
  if (Status saved = commit_settings(c, std::move(next)); !saved.ok()) return saved;
  // The items go only after the settings are stored. The other order could leave a source still
  // configured with its items gone if the save failed.
  if (Status deleted = index::delete_source_items(c.index, key); !deleted.ok()) return deleted;
  c.send(event::SettingsChanged{c.settings});
  c.send(event::IndexChanged{});
  c.send(event::Status{"已移除索引关联，游戏文件未修改"});
  c.send(event::RefreshRequested{});
  return {};
}

Status handle(Controller& c, command::SaveLauncher& cmd) {
  records::LauncherInstallation installation = std::move(cmd.installation);
  if (installation.kind != records::LauncherKind::Pcl2 && installation.kind != records::LauncherKind::Hmcl &&
      installation.kind != records::LauncherKind::PclCe) {
    return Error("未知的启动器类型：" + std::to_string(static_cast<unsigned>(installation.kind)));
  }
  // Pointers let the loop write each guarded path back into the installation, so what is stored is
  // the guard's result and not the typed text. The first path refused ends the command with
  // nothing saved.
  for (std::filesystem::path* path : {&installation.executable, &installation.working_dir, &installation.root}) {
    auto guarded = paths::guard_no_links(trimmed_path(*path));
    if (!guarded.ok()) return guarded.error();
    *path = std::move(guarded).value();
  }
  if (installation.java) {
    std::filesystem::path java = trimmed_path(*installation.java);
    // A field holding only spaces means no Java was chosen, so it is stored as an absent value and
    // not as an empty path.
    installation.java = java.empty() ? std::nullopt : std::optional(std::move(java));
  }
  // Only an HMCL JAR runs on its Java; any other installation keeps the text unchecked and unused.
  if (installation.java && launchers::is_hmcl_jar(installation)) {
    auto guarded = launchers::guard_java_program(*installation.java);
    if (!guarded.ok()) return guarded.error();
    installation.java = std::move(guarded->chosen);
  }
  // Runs after trimming and guarding, so it judges the very paths that will be stored.
  if (Status valid = launchers::validate_installation(installation); !valid.ok()) return valid;
  installation.checked_ms = clock::now_ms();
  // An empty id marks a new installation. At clock time 1700000000000 it becomes
  // "launcher-1700000000000"; an edited installation keeps its id, so bindings that name it still
  // find it.
  if (installation.id.empty()) installation.id = "launcher-" + std::to_string(clock::now_ms());
  records::Settings next = c.settings;
  // Removing any entry with this id before appending makes an edit a replacement, and the edited
  // launcher moves to the end of the list. For a new id nothing is removed.
  std::erase_if(next.launchers, [&](const records::LauncherInstallation& l) { return l.id == installation.id; });
  next.launchers.push_back(std::move(installation));
  if (Status saved = commit_settings(c, std::move(next)); !saved.ok()) return saved;
  c.send(event::SettingsChanged{c.settings});
  c.send(event::LaunchersChanged{});
  c.send(event::Status{"启动器配置已保存"});
  return {};
}

Status handle(Controller& c, command::RemoveLauncher& cmd) {
  const std::string& id = cmd.launcher_id;
  records::Settings next = c.settings;
  std::erase_if(next.launchers, [&](const records::LauncherInstallation& l) { return l.id == id; });
  // Everything that names the launcher goes in the same save: its bindings, the per-instance
  // defaults and, if it was chosen, the global default. Left behind, they would point to a
  // launcher that is no longer configured.
  std::erase_if(next.mappings, [&](const records::LaunchMapping& m) { return m.launcher_id == id; });
  std::erase_if(next.instance_defaults, [&](const auto& entry) { return entry.second == id; });
  if (next.default_launcher == id) next.default_launcher.reset();
  if (Status saved = commit_settings(c, std::move(next)); !saved.ok()) return saved;
  c.send(event::SettingsChanged{c.settings});
  return {};
}

Status handle(Controller& c, command::SaveBinding& cmd) {
  auto subject = read_required_item(c, cmd.subject_id, "所选条目已失效");
  if (!subject.ok()) return subject.error();
  auto version = read_required_item(c, cmd.version_id, "目标版本已失效");
  if (!version.ok()) return version.error();
  // This iterator points into the live settings, so it may be used only before commit_settings
  // replaces them.
  auto installation = std::find_if(c.settings.launchers.begin(), c.settings.launchers.end(),
                                   [&](const records::LauncherInstallation& l) { return l.id == cmd.launcher_id; });
  if (installation == c.settings.launchers.end()) return Error("请选择启动器");
  auto mapping = launchers::bind_manually(subject.value(), *installation, version.value(), cmd.game_dir);
  if (!mapping.ok()) return mapping.error();
  if (cmd.script) {
    if (Status valid = launch_scripts::validate_script(*cmd.script); !valid.ok()) return valid;
  }
  // The command's choice is stored as it is, so saving without a script also drops one that an
  // earlier binding of this pair had.
  mapping.value().script = cmd.script;

  records::Settings next = c.settings;
  // The default is stored under the item's id and, if the item has a game directory, under that
  // directory too. An item with id A and directory key D gets the entries "A" and "instance:D",
  // both naming this launcher.
  next.instance_defaults[subject.value().id] = cmd.launcher_id;
  if (subject.value().game_dir)
    next.instance_defaults[instance_defaults_key(*subject.value().game_dir)] = cmd.launcher_id;
  const records::LaunchMapping& made = mapping.value();
  // Keeps at most one binding for each pair of subject and launcher; the subject's bindings to
  // other launchers stay. `made` refers to the new mapping, so the move into the list has to come
  // after this.
  std::erase_if(next.mappings, [&](const records::LaunchMapping& m) {
    return m.subject_id == made.subject_id && m.launcher_id == made.launcher_id;
  });
  next.mappings.push_back(std::move(mapping).value());
  if (Status saved = commit_settings(c, std::move(next)); !saved.ok()) return saved;
  c.send(event::SettingsChanged{c.settings});
  c.send(event::Status{cmd.script ? "关联已保存，可使用“启动关联脚本”" : "关联已保存；可打开启动器并选择目标版本"});
  c.send(event::LaunchersChanged{});
  return {};
}

Status handle(Controller& c, command::ClearBinding& cmd) {
  records::Settings next = c.settings;
  // Removes the subject's bindings to all launchers, where SaveBinding replaces just one pair. A
  // subject without bindings is no error: nothing is erased and the save goes ahead.
  std::erase_if(next.mappings, [&](const records::LaunchMapping& m) { return m.subject_id == cmd.subject_id; });
  next.instance_defaults.erase(cmd.subject_id);
  if (Status saved = commit_settings(c, std::move(next)); !saved.ok()) return saved;
  c.send(event::SettingsChanged{c.settings});
  c.send(event::LaunchersChanged{});
  return {};
}

Status handle(Controller& c, command::SetDefaultLauncher& cmd) {
  // Only a configured launcher can become the default. RemoveLauncher does its part by clearing
  // the default when that launcher goes.
  const bool known = std::any_of(c.settings.launchers.begin(), c.settings.launchers.end(),
                                 [&](const records::LauncherInstallation& l) { return l.id == cmd.launcher_id; });
  if (!known) return Error("请先添加启动器");
  records::Settings next = c.settings;
  next.default_launcher = cmd.launcher_id;
  if (Status saved = commit_settings(c, std::move(next)); !saved.ok()) return saved;
  c.send(event::SettingsChanged{c.settings});
  c.send(event::Status{"已保存全局默认启动器"});
  return {};
}

}  // namespace larkspan::app
