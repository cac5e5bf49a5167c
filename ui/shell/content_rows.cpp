#include "shell/content_rows.hpp"

#include <QDateTime>

#include "paths/format.hpp"
#include "paths/paths.hpp"
#include "shell/ui_text.hpp"

namespace larkspan::ui::shell {

namespace {

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + '"';
}

template <class T, class Show>
std::string debug_optional(const std::optional<T>& value, Show show) {
  return value ? "Some(" + show(*value) + ")" : std::string("None");
}

std::string number(int64_t value) { return std::to_string(value); }

}  // namespace

const char* kind_word(records::ItemKind kind) {
  switch (kind) {
    case records::ItemKind::World: return "存档";
    case records::ItemKind::Version: return "版本定义";
    case records::ItemKind::Instance: return "游戏目录";
    case records::ItemKind::ResourcePack: return "资源包";
    case records::ItemKind::Mod: return "模组";
    case records::ItemKind::ShaderPack: return "光影包";
    case records::ItemKind::DataPack: return "数据包";
  }
  return "";
}

std::string icon_key(const records::Item& item) {
  const auto show_path = [](const std::filesystem::path& p) { return quoted(paths::display_text(p)); };
  std::string key = item.id;
  key += ':' + debug_optional(item.modified_ms, number);
  key += ':' + debug_optional(item.size, [](uint64_t v) { return std::to_string(v); });
  key += ':' + debug_optional(item.preview_modified_ms, number);
  key += ':' + debug_optional(item.icon, show_path);
  // An item without content metadata has no preview entry either.
  key += ':' + debug_optional(item.content ? item.content->preview_entry : std::nullopt, quoted);
  return key;
}

std::string format_local_time(std::optional<int64_t> ms) {
  if (!ms) return "未知";
  const QDateTime time = QDateTime::fromMSecsSinceEpoch(*ms, Qt::LocalTime);
  if (!time.isValid()) return "未知";
  const QDate date = time.date();
  if (date.year() < 0) return "未知";
  return QString::asprintf("%04d-%02d-%02d %02d:%02d", date.year(), date.month(), date.day(), time.time().hour(),
                           time.time().minute())
      .toStdString();
}

std::string join_texts(const std::vector<std::string>& texts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += separator;
    out += texts[i];
  }
  return out;
}

ContentRowData build_row(const MainWindow& win, const records::Item& item, bool checked, const QString& icon) {
  ContentRowData row;
  row.available = item.available;
  row.checked = checked;
  row.icon = icon;
  row.icon_key = plain_text(icon_key(item));
  row.id = plain_text(item.id);
  row.kind = ui_text(win, kind_word(item.kind));
  row.owner = ui_text(win, item.ownership);
  row.path = plain_text(paths::display_text(item.path));
  row.size = ui_text(win, format::size_text(item.size, item.size_complete));
  row.time = ui_text(win, format_local_time(item.last_played_ms ? item.last_played_ms : item.modified_ms));
  row.title = plain_text((item.favorite ? "★ " : "") + item.name);
  return row;
}

}  // namespace larkspan::ui::shell
