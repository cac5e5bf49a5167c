/*
 * Turns the selected items into a plan without changing any file, and reports the outcome as
 * events. Each item yields its source paths, each source a snapshot of its entries and, unless it
 * is recycled, a free destination; together they form one unit. Checks across units, for
 * overlapping sources and total size, run after the units are collected. The first failure ends
 * the build, so a caller gets a complete plan or an error and never part of one. run_preview
 * chooses between this builder and the one for restoring, and sends the result.
 */
#include "operations/plan_builder.hpp"

#include <sys/stat.h>

#include <set>

#include "content/version_json.hpp"
#include "operations/backup.hpp"
#include "operations/path_parts.hpp"
#include "operations/plan_basics.hpp"
#include "operations/snapshot.hpp"
#include "paths/paths.hpp"
#include "platform/os_error.hpp"

namespace larkspan::operations {
namespace {

namespace fs = std::filesystem;
using records::Action;
using records::Item;
using records::ItemKind;

Error cancelled() { return Error(std::string(kCancelledText)); }

bool same_key(const fs::path& a, const fs::path& b) { return paths::compare_key(a) == paths::compare_key(b); }

bool is_json_name(const std::string& name) {
  std::optional<std::string> ext = extension_of(name);
  // The length is tested before the copy is lowered; only ASCII letters are folded, so "JSON" and
  // "Json" match.
  if (!ext || ext->size() != 4) return false;
  std::string lower = *ext;
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return lower == "json";
}

std::string ascii_lower(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return text;
}

// The version JSON and, when there is one, its JAR.
Result<std::vector<fs::path>> version_core_files(const fs::path& folder, const Item& item) {
  // A path that ends in a slash has no file name, and the expected JSON name could not be formed
  // from it.
  if (!folder.has_filename()) return Error("版本目录缺少名称");
  const std::string expected = folder.filename().native() + ".json";
  Result<platform::DirHandle> dir = paths::open_dir_checked(folder);
  if (!dir) return dir.error();
  Result<std::vector<platform::DirEntry>> listed = dir->list();
  if (!listed) return listed.error();
  std::vector<std::string> candidates;
  for (const platform::DirEntry& entry : *listed) {
    // A link is skipped even if its name fits, so the JSON chosen below was not a link when the
    // folder was listed.
    if (entry.stat.type == platform::EntryType::Directory || entry.stat.type == platform::EntryType::Symlink) continue;
    if (is_json_name(entry.name)) candidates.push_back(entry.name);
  }
  std::optional<fs::path> json;
  for (const std::string& name : candidates) {
    // The JSON named after its folder wins however many others there are: in the folder 1.20.1
    // that is 1.20.1.json.
    if (name == expected) json = folder / name;
  }
  // Without that name, a JSON is accepted only if it is the sole candidate and the id inside it
  // equals the item's. With two candidates there is no way to tell a core file from a
  // configuration file, so the user is asked to choose.
  if (!json && candidates.size() == 1 && item.version_id) {
    content::VersionSummary summary = content::read_version_json(folder / candidates.front());
    if (summary.version_id && *summary.version_id == *item.version_id) json = folder / candidates.front();
  }
  if (!json) {
    return Error("无法唯一确认版本核心 JSON；未处理其他配置文件，请选择具体内容或已确认的独立实例范围");
  }
  std::vector<fs::path> sources{*json};
  fs::path jar = *json;
  // Only the last extension is replaced, so 1.20.1.json leads to 1.20.1.jar.
  jar.replace_extension("jar");
  struct stat st {};
  // lstat shows a link as a link, which is refused and not followed. The JAR is optional: when it
  // is not found or is a directory, the JSON goes alone.
  if (::lstat(jar.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) return Error("核心 JAR 是链接，拒绝处理");
    if (!S_ISDIR(st.st_mode)) sources.push_back(jar);
  }
  return sources;
}

bool has_root_key(const OperationContext& context, const fs::path& path, const char* suffix) {
  for (const ContextPath& root : context.roots) {
    // Each root is compared in its stored and its canonical form, since the path may be spelled
    // either way. With a suffix the match is on that subfolder, with null on the root itself.
    const fs::path a = suffix ? root.stored / suffix : root.stored;
    const fs::path b = suffix ? root.canonical / suffix : root.canonical;
    if (same_key(path, a) || same_key(path, b)) return true;
  }
  return false;
}

Status check_rename(const fs::path& source, bool directory, const std::string& new_name) {
  if (Status ok = validate_name(new_name); !ok) return ok;
  // A directory has no extension to keep: renaming "World 1.0" to "World 2" is fine.
  if (directory) return {};
  const std::string old_name = source.filename().native();
  // The comparison is exact, including case and a missing extension: "a.jar" to "a.JAR" is
  // refused, and so is "a.jar" to "a".
  if (extension_of(new_name) != extension_of(old_name)) return Error("文件重命名应保留原扩展名");
  // For "mod.jar.disabled" the extension is just "disabled", so the test above would accept
  // "mod.disabled"; this one keeps the .jar part too.
  if (ascii_lower(old_name).ends_with(".jar.disabled") && !ascii_lower(new_name).ends_with(".jar.disabled")) {
    return Error("已禁用模组重命名应保留 .jar.disabled 后缀");
  }
  return {};
}

}  // namespace

Result<records::Plan> build_plan(const OperationContext& context, const std::vector<Item>& items, Action action,
                                 const std::optional<fs::path>& target_parent, const std::string& new_name,
                                 ConflictPolicy policy, VersionScope scope, const std::atomic<bool>& cancel) {
  if (cancel.load()) return cancelled();
  if (items.empty() || items.size() > 256) return Error("请选择 1–256 个条目");
  if (action == Action::Rename && items.size() > 1) return Error("重命名请一次选择一个条目");
  records::Plan plan;
  plan.id = new_operation_id();
  plan.action = action;
  // Shared by all units of the plan, so two sources called "World" cannot be given the same
  // destination: the second is refused or numbered, as the policy says.
  std::set<std::string> claimed;
  std::size_t total = 0;

  for (const Item& item : items) {
    if (cancel.load()) return cancelled();
    std::vector<fs::path> sources;
    bool whole_instance = false;
    if (item.kind == ItemKind::Version) {
      if (action != Action::Recycle) {
        return Error("版本定义仅支持按明确范围移入回收站，其他操作请选具体存档或内容");
      }
      Result<fs::path> folder = check_not_protected(context, item.path, true);
      if (!folder) return folder.error();
      std::optional<fs::path> container = parent_of(*folder);
      // The folder must lie directly in the versions folder of a known root; a folder deeper
      // inside is refused.
      if (!container || !has_root_key(context, *container, "versions")) {
        return Error("版本目录不在已添加根目录的 versions 内");
      }
      // This scope gives one or two sources, so the JSON and its JAR become separate units and the
      // rest of the folder stays untouched.
      if (scope == VersionScope::JsonAndJar) {
        Result<std::vector<fs::path>> core = version_core_files(*folder, item);
        if (!core) return core.error();
        sources = std::move(core).value();
      } else {
        // The whole folder is taken only when the item's game directory is that very folder. A
        // game directory elsewhere may be shared with other versions, and a root is refused even
        // if it matches.
        if (!item.game_dir || !same_key(*item.game_dir, *folder) || has_root_key(context, *folder, nullptr)) {
          return Error("未确认独立实例目录，禁止连带处理游戏数据");
        }
        sources.push_back(*folder);
        whole_instance = true;
      }
    } else {
      Result<fs::path> located = check_item_location(context, item);
      if (!located) return located.error();
      sources.push_back(*located);
    }

    for (const fs::path& source : sources) {
      Result<std::vector<records::Entry>> entries = snapshot_tree(source, cancel, snapshot_options_for(item.kind));
      if (!entries) return entries.error();
      // The running total is tested after each snapshot, so an oversized selection stops before
      // the next tree is read.
      total += entries->size();
      if (total > kMaxPlanEntries) return Error(std::string(kTooManyEntriesText));
      records::Unit unit;
      unit.item_id = item.id;
      unit.kind = item.kind;
      unit.source = source;
      unit.whole_instance = whole_instance;
      unit.game_dir = item.game_dir;
      if (action != Action::Recycle) {
        fs::path parent;
        std::string name;
        if (action == Action::Rename) {
          // The first entry's type is taken as that of the source itself, so this has to be read
          // before the entries are moved into the unit.
          const bool directory = !entries->empty() && entries->front().directory;
          if (Status ok = check_rename(source, directory, new_name); !ok) return ok.error();
          // A rename stays in the source's own parent, so target_parent is not used for it.
          std::optional<fs::path> source_parent = parent_of(source);
          if (!source_parent) return Error("源缺少父目录");
          Result<fs::path> guarded = paths::guard_no_links(*source_parent);
          if (!guarded) return guarded.error();
          parent = *guarded;
          name = new_name;
        } else {
          if (!target_parent) return Error("请选择目标父目录");
          Result<fs::path> checked = check_target_parent(context, item.kind, *target_parent, action == Action::Backup);
          if (!checked) return checked.error();
          parent = *checked;
          if (!source.has_filename()) return Error("源缺少名称");
          name = paths::display_text(source.filename());
          // The plan id makes the name differ from one backup to the next: "World" becomes
          // "World.backup-1700000000000-42-0".
          if (action == Action::Backup) name = name + ".backup-" + plan.id;
        }
        // Copying a folder into itself would add to the tree being copied, so this is refused
        // before a destination is claimed.
        if (is_same_or_inside(parent, source)) return Error("目标不能位于源目录内部");
        Result<fs::path> destination = unique_target(parent, name, policy, claimed);
        if (!destination) return destination.error();
        if (same_key(*destination, source)) return Error("源和目标相同");
        unit.destination = *destination;
      }
      unit.entries = std::move(entries).value();
      plan.units.push_back(std::move(unit));
    }
  }

  // Every pair is compared in both directions, because either unit may be the outer one. With
  // "saves/A" and "saves/A/datapacks/x.zip" both selected, moving or recycling the first would
  // take away the source of the second.
  for (std::size_t i = 0; i < plan.units.size(); ++i) {
    for (std::size_t j = i + 1; j < plan.units.size(); ++j) {
      if (is_same_or_inside(plan.units[i].source, plan.units[j].source) ||
          is_same_or_inside(plan.units[j].source, plan.units[i].source)) {
        return Error("所选项目包含重复或父子路径，请分别操作");
      }
    }
  }
  // Needs the finished plan, since the JSON size depends on all units and their destinations.
  if (Status ok = validate_plan(plan); !ok) return ok.error();
  return plan;
}

void run_preview(const PreviewJob& job, const std::atomic<bool>& cancel, const EventSender& events) {
  const auto send = [&](OperationEvent event) {
    // An empty sender is allowed; the preview then runs without reporting anything.
    if (events) events(std::move(event));
  };
  send(StatusEvent{"正在检查真实路径、文件数和完整哈希…"});
  // An empty target_parent is passed to build_plan as no value, which a rename or recycle accepts
  // and the other actions answer with a request to choose a folder.
  Result<records::Plan> plan = job.action == Action::Restore
                                   ? build_restore_plan(job.context, job.restore_source, job.target_parent,
                                                        job.conflict_policy, cancel)
                                   : build_plan(job.context, job.items, job.action,
                                                job.target_parent.empty() ? std::nullopt
                                                                          : std::optional<fs::path>(job.target_parent),
                                                job.new_name, job.conflict_policy, job.version_scope, cancel);
  if (plan) {
    // The fingerprint goes back unchanged, so the receiver can tell which request this plan
    // answers.
    send(PreviewReadyEvent{job.fingerprint, std::move(plan).value()});
  } else {
    // A cancelled build_plan also ends here, since it returns its cancellation as an error.
    send(OperationMessageEvent{"预览失败：" + plan.error().chain()});
  }
}

}  // namespace larkspan::operations
