// Item, shell and dialog commands: none starts a task, none is refused while a task runs.
#include <system_error>

#include "app/controller_handlers.hpp"
#include "app/file_choice.hpp"
#include "app/item_preview.hpp"
#include "app/list_query.hpp"
#include "app/opening_list.hpp"
#include "i18n/i18n.hpp"
#include "index/annotations.hpp"
#include "index/item_query.hpp"
#include "operations/context.hpp"
#include "operations/history.hpp"
#include "platform/os_error.hpp"
#include "platform/private_dir.hpp"
#include "recycle/recycle_bin.hpp"

namespace larkspan::app {

// Answers item, shell and dialog commands from the index and the desktop, and holds the query
// helpers that other handlers build on. A handler does its work in the call itself: it returns the
// first error it meets, or sends its result as events and returns an empty Status. Changes to the
// index come before the IndexChanged event, so a window that reads again on that event finds them.
// The history commands first build an operation context from the settings, the indexed instances
// and the data directory, then read their text through history_text.
index::ItemQuery index_query(const ItemQuery& query) {
  index::ItemQuery q;
  q.text = query.text;
  q.game_dir = query.game_dir;
  q.source = query.source;
  q.tag = query.tag;
  q.favourites_only = query.favorites_only;
  q.recent_only = query.recent_only;
  // A sort number above 6 falls back to the order by name, so a stray 9 never reaches the cast,
  // while 0 to 6 pass through unchanged.
  q.sort = query.sort <= 6 ? static_cast<index::ItemSort>(query.sort) : index::ItemSort::Name;
  q.kind = query.kind;
  return q;
}

Result<std::vector<records::Item>> query_all(Controller& c) { return index::query_items(c.index, index::ItemQuery{}); }

Result<std::vector<records::Item>> query_kind(Controller& c, records::ItemKind kind) {
  index::ItemQuery q;
  q.kind = static_cast<uint8_t>(kind);
  return index::query_items(c.index, q);
}

// The instances are read from the index on each call, so the context reflects the index as it is
// now. A failed read is returned before the data directory is looked at.
Result<operations::OperationContext> operation_context(Controller& c) {
  auto instances = query_kind(c, records::ItemKind::Instance);
  if (!instances.ok()) return instances.error();
  auto data_dir = require_data_dir(c);
  if (!data_dir.ok()) return data_dir.error();
  return operations::load_context(c.settings, instances.value(), data_dir.value());
}

Result<std::filesystem::path> require_data_dir(const Controller& c) {
  auto dir = c.data_dir();
  if (!dir) return Error("数据目录缺失");
  return *dir;
}

Status handle(Controller& c, command::ReloadItems& cmd) {
  auto list = read_item_list(c, cmd.query);
  if (!list.ok()) return list.error();
  // The generation goes back unchanged, so the receiver can tell which request this list answers.
  list->generation = cmd.generation;
  c.send(std::move(list).value());
  return {};
}

Status handle(Controller& c, command::SaveAnnotations& cmd) {
  if (Status saved = index::set_annotations(c.index, cmd.item_id, cmd.favorite, cmd.tags); !saved.ok()) return saved;
  c.send(event::IndexChanged{});
  c.send(event::Status{"收藏与标签已保存；只写入本程序数据库"});
  return {};
}

Status handle(Controller& c, command::ShowItem& cmd) {
  auto item = index::get_item(c.index, cmd.item_id);
  if (!item.ok()) return item.error();
  if (!item.value()) return {};  // the row may have just vanished
  // The item was read before this mark, so the details sent below show it as it was before this
  // opening.
  if (Status marked = index::mark_opened(c.index, cmd.item_id); !marked.ok()) return marked;
  // The preview is made while the item is still whole; the event below moves the item out. Without
  // a preview the details are sent all the same.
  std::optional<ImageData> preview = load_item_preview(*item.value());
  c.send(event::ItemDetails{std::move(preview), std::make_unique<records::Item>(std::move(*item.value()))});
  c.send(event::IndexChanged{});
  return {};
}

Status handle(Controller& c, command::RevealItem& cmd) {
  auto item = index::get_item(c.index, cmd.item_id);
  if (!item.ok()) return item.error();
  // Unlike ShowItem, a vanished row is an error here, because there is no path left to show.
  if (!item.value()) return Error("条目已失效");
  if (Status shown = c.desktop->reveal(item.value()->path); !shown.ok()) return shown;
  // Only an item the desktop agreed to show counts as opened; a failed reveal has already
  // returned.
  if (Status marked = index::mark_opened(c.index, cmd.item_id); !marked.ok()) return marked;
  c.send(event::IndexChanged{});
  c.send(event::Status{"已向文件资源管理器发送定位请求"});
  return {};
}

Status handle(Controller& c, command::RevealPath& cmd) {
  if (Status shown = c.desktop->reveal(cmd.path); !shown.ok()) return shown;
  c.send(event::Status{"已向文件资源管理器发送定位请求"});
  return {};
}

Status handle(Controller& c, command::CopyToClipboard& cmd) {
  if (Status copied = c.desktop->copy_text(cmd.text); !copied.ok()) return copied;
  c.send(event::Status{"已复制到剪贴板"});
  return {};
}

Status handle(Controller& c, command::PickFile& cmd) {
  // The answer carries the purpose back; one outside the range would come back as another purpose.
  const auto purpose = static_cast<uint32_t>(cmd.purpose);
  if (purpose > static_cast<uint32_t>(FilePurpose::ScriptWorkingDir)) {
    return Error("未知的文件选择用途：" + std::to_string(purpose));
  }
  const std::optional<FileChoice> choice = file_choice_for(cmd.purpose, cmd.launcher_kind, c.settings.english);
  // A purpose that has no file choice opens the folder chooser instead. If nothing is chosen, no
  // event is sent and the command still succeeds.
  std::optional<std::filesystem::path> chosen = choice ? c.desktop->choose_file(*choice) : c.desktop->choose_folder("");
  if (chosen) c.send(event::FilePicked{std::move(*chosen), cmd.purpose});
  return {};
}

Status handle(Controller& c, command::PickFolder& cmd) {
  // Only the two known purposes pass, so the narrowing to uint8_t below loses nothing; unchecked,
  // 256 would come back as 0.
  if (cmd.purpose > 1) return Error("未知的目录选择用途：" + std::to_string(cmd.purpose));
  const char* title = cmd.purpose == 1 ? "选择本程序的目录备份" : "选择目标父目录";
  auto chosen = c.desktop->choose_folder(i18n::translate(title, c.settings.english));
  if (chosen) c.send(event::FolderPicked{std::move(*chosen), static_cast<uint8_t>(cmd.purpose)});
  return {};
}

void tidy_trashes(const Controller& c) {
  std::vector<std::filesystem::path> folders;
  for (const records::Source& source : c.settings.sources) folders.push_back(source.path);
  recycle::tidy_recycle_leftovers(folders);
}

Result<std::string> history_text(Controller& c, const operations::OperationContext& context) {
  tidy_trashes(c);
  return operations::history_text(context);
}

Status handle(Controller& c, command::LoadHistory&) {
  auto context = operation_context(c);
  if (!context.ok()) return context.error();
  auto text = history_text(c, context.value());
  if (!text.ok()) return text.error();
  c.send(event::HistoryText{std::move(text).value()});
  return {};
}

Status handle(Controller& c, command::OpenHistoryFolder&) {
  auto context = operation_context(c);
  if (!context.ok()) return context.error();
  // The folder is created first so that there is something to reveal even when no journal has been
  // written yet.
  if (Status made = platform::create_private_dirs(context.value().journal_dir); !made.ok()) return made;
  if (Status shown = c.desktop->reveal(context.value().journal_dir); !shown.ok()) return shown;
  auto text = history_text(c, context.value());
  if (!text.ok()) return text.error();
  c.send(event::HistoryText{std::move(text).value()});
  return {};
}

}  // namespace larkspan::app
