/*
 * Supplies what the steps of an operation share: unique ids, the checks on a finished plan, and
 * the Chinese words and preview text for it. validate_plan goes from the cheap check to the costly
 * one, counting entries, then testing names, then serialising the whole plan to measure it.
 * describe_plan only reads the plan, and builds its text from the action and kind words,
 * translating them when English is asked for.
 */
#include "operations/plan_basics.hpp"

#include <unistd.h>

#include <atomic>

#include "i18n/i18n.hpp"
#include "paths/clock.hpp"
#include "paths/format.hpp"
#include "paths/paths.hpp"
#include "paths/shown_name.hpp"
#include "platform/path_text.hpp"

namespace larkspan::operations {

using records::Action;
using records::ItemKind;

std::string new_operation_id() {
  // The counter is shared by all threads, so two ids made in the same millisecond still differ in
  // their last part, as in 1700000000000-42-0 and 1700000000000-42-1.
  static std::atomic<uint64_t> counter{0};
  const uint64_t n = counter.fetch_add(1);
  return std::to_string(clock::now_ms()) + "-" + std::to_string(::getpid()) + "-" + std::to_string(n);
}

namespace {

// A name that is not UTF-8 cannot be kept in the plan's records: the user is told which item holds
// it and where, with its stray bytes shown as marks, to rename it first.
Status check_names_are_text(const records::Unit& unit) {
  // Both paths go through display_text and shown_name because the raw bytes are not valid text and
  // could not be put into a message as they are.
  const auto refused = [&](const std::filesystem::path& path) {
    return Error(i18n::fill(std::string(kNameNotTextTemplate), {paths::shown_name(paths::display_text(unit.source)),
                                                                paths::shown_name(paths::display_text(path))}));
  };
  if (!platform::is_valid_utf8(unit.source.native())) return refused(unit.source);
  for (const records::Entry& entry : unit.entries) {
    // Only the relative part needs testing here, since the source was tested just above; the
    // message gets the joined path so the user can find the item.
    if (!platform::is_valid_utf8(entry.relative.native())) return refused(unit.source / entry.relative);
  }
  return {};
}

}  // namespace

Status validate_plan(const records::Plan& plan) {
  std::size_t entries = 0;
  // Entries are summed over all units, so two units of 60000 entries each are refused although
  // either alone would pass.
  for (const records::Unit& unit : plan.units) entries += unit.entries.size();
  if (entries > kMaxPlanEntries) return Error(std::string(kTooManyEntriesText));
  for (const records::Unit& unit : plan.units) {
    // Names are tested before the plan is written as JSON, so the user gets a message naming the
    // item and not a serialising error.
    if (Status ok = check_names_are_text(unit); !ok) return ok;
  }
  Result<std::string> compact = records::write_compact(plan);
  if (!compact) return compact.error();
  // The size is that of the compact form in bytes; exactly 8388608 still passes.
  if (compact->size() > kMaxPlanJsonBytes) return Error("操作清单超过 8 MiB，请分批处理");
  return {};
}

std::string_view action_word(Action action) {
  switch (action) {
    case Action::Rename: return "重命名";
    case Action::Copy: return "复制";
    case Action::Move: return "移动";
    case Action::Backup: return "备份";
    case Action::Recycle: return "移入回收站";
    case Action::Restore: return "恢复备份";
  }
  // Reached only by a value outside the enum, such as a number cast to it.
  return "";
}

std::string_view kind_word(ItemKind kind) {
  switch (kind) {
    case ItemKind::World: return "存档";
    case ItemKind::Version: return "版本定义";
    case ItemKind::Instance: return "游戏目录";
    case ItemKind::ResourcePack: return "资源包";
    case ItemKind::Mod: return "模组";
    case ItemKind::ShaderPack: return "光影包";
    case ItemKind::DataPack: return "数据包";
  }
  return "";
}

std::string describe_plan(const records::Plan& plan, bool english) {
  const auto tr = [english](std::string_view text) { return i18n::translate(text, english); };
  // The action word is translated by itself and filled in first, so the outer translation gets the
  // sentence with its values already in place.
  std::string text = tr(
      i18n::fill("{}：{} 个条目\n默认不覆盖。提交前再次核对源文件；批量操作逐项提交，可取消未提交部分。\n",
                 {tr(action_word(plan.action)), std::to_string(plan.units.size())}));
  bool whole_instance = false;
  for (const records::Unit& unit : plan.units) {
    // Once one unit covers a whole instance the flag stays set, and the warning appears a single
    // time after the list.
    whole_instance = whole_instance || unit.whole_instance;
    uint64_t files = 0;
    uint64_t bytes = 0;
    for (const records::Entry& entry : unit.entries) {
      // Directories are left out of the file count, while the size is added for every entry.
      if (!entry.directory) ++files;
      bytes += entry.size;
    }
    // A unit without a destination is one that goes to the Recycle Bin.
    const std::string target = unit.destination ? paths::shown_name(paths::display_text(*unit.destination))
                                                : tr("Windows 回收站（不可用则中止）");
    text += tr(i18n::fill("\n{}\n源：{}\n目标：{}\n{} 个文件 · {}\n",
                          {tr(kind_word(unit.kind)), paths::shown_name(paths::display_text(unit.source)), target,
                           std::to_string(files), format::size_text(bytes, true)}));
  }
  if (plan.action == Action::Move) {
    text += tr("\n移动在目标副本校验成功后，将原件移入回收站；回收失败时保留两份并报告。\n");
  } else if (plan.action == Action::Backup) {
    text += tr("\n目录备份保留内容和校验清单；可通过本程序恢复。session.lock 属于运行锁，不复制。\n");
  }
  if (whole_instance) text += tr("\n注意：包含整个独立实例目录及其中所有存档、模组、配置。共享目录不会处理。\n");
  return text;
}

}  // namespace larkspan::operations
